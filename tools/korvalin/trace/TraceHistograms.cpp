#include "korvalin/trace/TraceHistograms.h"

#include <algorithm>
#include <cmath>

namespace korvalin::trace {
namespace {

// The cosine cell holding a direction cosine in [-1, 1].
int CosineCellOf(double cosine) {
  const int cell = static_cast<int>(std::floor((cosine + 1.0) / CosineCellWidth));
  return std::clamp(cell, 0, CosineCellCount - 1);
}

// The half-width reached by cell i, from either side of 0.
double ReachOfCell(int cell) {
  return std::max(std::fabs(CosineCellStart(cell)), std::fabs(CosineCellStart(cell + 1)));
}

}  // namespace

void AddToCosines(CosineHistogram& histogram, const Direction& d) {
  histogram.counts[CosineCellOf(d.m) * CosineCellCount + CosineCellOf(d.l)] += 1.0;
}

double CosineExtent(const CosineHistogram& histogram) {
  double reach = 0.0;
  for (int m = 0; m < CosineCellCount; ++m)
    for (int l = 0; l < CosineCellCount; ++l)
      if (histogram.at(l, m) > 0.0) reach = std::max({reach, ReachOfCell(l), ReachOfCell(m)});
  return std::min(1.0, std::ceil(reach * 10.0 - 1e-9) / 10.0);
}

}  // namespace korvalin::trace
