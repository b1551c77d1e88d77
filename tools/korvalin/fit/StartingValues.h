// Starting values and bounds of a fit, estimated from the data so that no user
// has to guess them:
//   gaussians  the peak of each incidence its largest value; the widths from
//              ln(value / peak) regressed on G^2 cos^2 alpha and G^2 sin^2 alpha
//              over the points above a tenth of their peak;
//   abg        on log BSDF against log |beta - beta0|: the plateau near the
//              specular direction gives A/B, the straight part beyond a tenth of
//              it gives the slope -g and A (BSDF = A / |beta - beta0|^g there),
//              and the knee lies at B^(1/g);
//   floor      the lowest twentieth of the BSDF (relative to the peak for the gaussians).
#pragma once

#include <vector>

#include "korvalin/fit/LeastSquaresFit.h"

namespace korvalin::fit {

struct StartAndBounds {
  std::vector<double> start;
  std::vector<Bounds> bounds;
};

// The start and bounds for the layout's parameters from the points (all with values above 0).
StartAndBounds EstimateStart(const ParameterLayout& layout, const std::vector<FitPoint>& points);

}  // namespace korvalin::fit
