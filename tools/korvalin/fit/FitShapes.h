// The intensities a fit adjusts, exactly those of the models `tables make`
// builds (see tables/models/AnalyticModels.h), so that fitted parameters go
// straight into a table set:
//   gaussian    I = P_i exp(-4 ln 2 (G/F)^2)
//   elliptical  I = P_i exp(-4 ln 2 G^2 (cos^2 alpha / FA^2 + sin^2 alpha / FB^2))
//   abg         I = cos(theta_s) A / (B + |beta - beta0|^g), 0 where cos(theta_s) <= 0
// The gaussians have a peak P_i for each incidence, since their tables hold
// the shape alone; abg has none, A being its scale. With a floor, f cos(theta_s)
// is added where cos(theta_s) > 0 (a Lambertian floor: a constant BSDF f,
// times P_i for the gaussians, whose peak is 1 in the tables).
// Every parameter is positive; the fit works in their logarithms u = ln p.
#pragma once

#include <string>
#include <vector>

#include "korvalin/fit/FitPoints.h"

namespace korvalin::fit {

enum class Shape { Gaussian, Elliptical, Abg };

// The parameters of a fit in order: the shape's own, then a peak for each
// incidence (gaussians only), then the floor (if any).
struct ParameterLayout {
  Shape shape;
  bool floor;
  int incidences;

  int ShapeCount() const;
  int PeakCount() const;
  int Count() const { return ShapeCount() + PeakCount() + (floor ? 1 : 0); }
  int PeakIndex(int incidence) const { return ShapeCount() + incidence; }
  int FloorIndex() const { return ShapeCount() + PeakCount(); }
};

// The name of parameter `index`: "F", "FA", "FB", "A", "B", "g", "peak 2", "floor".
std::string ParameterName(const ParameterLayout& layout, int index);

// The name of the shape as `--model` spells it.
const char* ShapeName(Shape shape);

// ln I at the point for parameters p, and d(ln I)/d(ln p_j) for each j into
// `gradient` (Count() entries) when it is given. -infinity where I is 0.
double LogIntensity(const ParameterLayout& layout, const std::vector<double>& p,
                    const FitPoint& point, double* gradient = nullptr);

// True where the model is zero whatever its parameters (abg beyond the
// surface plane), so the point cannot enter a fit in log space.
bool ZeroForEveryParameter(Shape shape, const FitPoint& point);

}  // namespace korvalin::fit
