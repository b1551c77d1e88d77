/*
 * Measures the angle between two directions for the tests.
 */
#include "support/HostDataArray.h"

#include <cmath>

namespace korvalin::testing {

double AngleBetweenDegrees(const Direction& u, const Direction& v) {
  const double cx = u.m * v.n - u.n * v.m;
  const double cy = u.n * v.l - u.l * v.n;
  const double cz = u.l * v.m - u.m * v.l;
  const double dot = u.l * v.l + u.m * v.m + u.n * v.n;
  // Taking atan2 of the cross product's length and the dot product stays accurate for tiny angles.
  return std::atan2(std::sqrt(cx * cx + cy * cy + cz * cz), dot) / Deg;
}

}  // namespace korvalin::testing
