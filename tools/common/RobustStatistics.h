// Statistics of noisy values that a few wild ones do not move.
#pragma once

#include <vector>

namespace korvalin {

// The q-quantile of the values, q from 0 to 1: the sorted values taken at
// position q (n - 1), interpolated linearly between the two around it; 0 for none.
double Quantile(std::vector<double> values, double q);

// The median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);

// The sorted values taken at position n / 2: the median for an odd count, the
// higher of the middle two for an even one; 0 for none. A value the data holds.
double HigherMedian(std::vector<double> values);

// The spread of the values robust to outliers: 1.4826 times their median
// absolute deviation from their median (the standard deviation of normal ones).
double RobustSpread(std::vector<double> values);

// The same for values whose centre is known to be 0: 1.4826 times their median magnitude.
double RobustSpreadAboutZero(std::vector<double> values);

}  // namespace korvalin
