// Statistics of noisy values that a few wild ones do not move.
#pragma once

#include <vector>

namespace korvalin {

// The median of the values (the upper of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

// The spread of the values robust to outliers: 1.4826 times their median
// absolute deviation from their median (the standard deviation of normal ones).
double RobustSpread(std::vector<double> values);

}  // namespace korvalin
