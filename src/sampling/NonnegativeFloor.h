// Whole parts of the nonnegative values the sampler indexes its tables with.
#pragma once

namespace korvalin {

// floor(x) for 0 <= x < 2^31, where truncation toward zero is the floor: one
// conversion in place of the general floor and its handling of negatives.
inline int NonnegativeFloor(double x) { return static_cast<int>(x); }

}  // namespace korvalin
