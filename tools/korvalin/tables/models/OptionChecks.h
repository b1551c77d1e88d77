// What the analytic models share: the checks of their options and the Gaussian
// fall they are built on.
#pragma once

#include <cmath>
#include <string>

#include <fmt/format.h>

namespace korvalin::tables {

// 4 ln 2: exp(-FourLn2 (x/F)^2) falls to one half at x = F/2.
inline const double FourLn2 = 4.0 * std::log(2.0);

// True for a number that is finite and above zero.
inline bool IsPositiveFinite(double value) { return std::isfinite(value) && value > 0.0; }

// The error for an option whose value is not a positive finite number of degrees.
inline std::string NotPositiveDegrees(const char* option, double value) {
  return fmt::format("{} must be a positive finite number of degrees, not {}", option, value);
}

}  // namespace korvalin::tables
