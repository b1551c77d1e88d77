// A tensor tree: a function over the unit hypercube of 3 or 4 dimensions,
// written as nested braces. A branch holds 2^d children, child n covering the
// half of each dimension k that bit k of n names (the first dimension is the
// lowest bit); a leaf holds a grid of g^d values, g a power of two, whose last
// dimension runs fastest. The value at a point is the leaf cell holding it.
#pragma once

#include <string>
#include <vector>

#include "common/ToolResult.h"

namespace korvalin::bsdfxml {

// Trees deeper than this (branches and a leaf's grid together halve a
// dimension at most this many times, cells of 1/4096) are refused: no data
// resolves directions that finely.
constexpr int MaxTreeResolutionLog2 = 12;

class TensorTree {
 public:
  // The tree of a ScatteringData text of dimension `dims` (3 or 4), or the
  // message saying where its braces or counts are wrong (lines from firstLine).
  static ToolResult<TensorTree> Parse(const std::string& text, int dims, int firstLine);

  int Dimensions() const { return dims_; }

  // The value at a point of the hypercube (coordinates in [0, 1], clamped).
  double ValueAt(const double* point) const;

  // The integral over the last two dimensions of the value, at fixed leading
  // coordinates (the first dims - 2 of `point`), each cell weighed by its area.
  double IntegralOverLastTwo(const double* point) const;

  // The width of the finest cell along any dimension.
  double FinestCell() const;

 private:
  struct Node {
    int firstChild = -1;  // index of its first child in nodes_, -1 for a leaf
    int firstValue = 0;   // a leaf's first value in values_
    int log2Grid = 0;     // a leaf's grid: 2^log2Grid cells along each dimension
  };
  int dims_ = 0;
  int finestLog2_ = 0;
  std::vector<Node> nodes_;
  std::vector<double> values_;
};

}  // namespace korvalin::bsdfxml
