// The histogram a trace keeps for its picture: scattered directions over
// direction-cosine space (l', m').
#pragma once

#include <vector>

#include "common/RayFrame.h"

namespace korvalin::trace {

// Square cells over [-1, 1] x [-1, 1] of (l', m'), l' along the columns.
constexpr int CosineCellCount = 400;
constexpr double CosineCellWidth = 2.0 / CosineCellCount;

struct CosineHistogram {
  std::vector<double> counts = std::vector<double>(CosineCellCount * CosineCellCount, 0.0);

  double at(int lCell, int mCell) const { return counts[mCell * CosineCellCount + lCell]; }
};

// The lower edge of cosine cell i.
inline double CosineCellStart(int cell) { return -1.0 + cell * CosineCellWidth; }

// Counts one scattered direction by (l', m').
void AddToCosines(CosineHistogram& histogram, const Direction& d);

// The half-width, rounded up to a tenth and at most 1, of the smallest square
// around (0, 0) that holds every counted direction: the extent a picture needs.
double CosineExtent(const CosineHistogram& histogram);

}  // namespace korvalin::trace
