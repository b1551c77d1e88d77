// The analytic models, each from its options, for code that builds one
// directly; each is defined in its own file with its registry entry. I is the
// intensity up to a constant, G the polar angle from the incident ray and alpha the azimuth in
// the ray frame, all in degrees.
#pragma once

#include "common/ToolResult.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// gaussian: I = exp(-4 ln 2 (G/F)^2), the same for every alpha and node.
ToolResult<BuiltModel> MakeGaussianModel(double fwhm);

// elliptical: I = exp(-4 ln 2 G^2 (cos^2 alpha / FA^2 + sin^2 alpha / FB^2)),
// FA the full width at half maximum toward -a and +a, FB toward +b and -b.
// Equal widths give the gaussian model itself.
ToolResult<BuiltModel> MakeEllipticalModel(double fwhmA, double fwhmB);

// tophat: I = 1 for G <= H, 0 beyond.
ToolResult<BuiltModel> MakeTopHatModel(double halfAngle);

// abg: I = cos(theta_s) A / (B + |beta - beta0|^g), with beta and beta0 the
// direction cosines (l, m) of the scattered and of the unscattered direction
// and theta_s the scattered direction's angle from +z; zero for directions
// that do not leave on the +z side (cos(theta_s) < 0).
ToolResult<BuiltModel> MakeAbgModel(double a, double b, double g);

}  // namespace korvalin::tables
