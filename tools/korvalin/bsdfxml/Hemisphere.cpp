#include "korvalin/bsdfxml/Hemisphere.h"

namespace korvalin::bsdfxml {
namespace {

constexpr double QuarterPi = 0.25 * Pi;

}  // namespace

SquarePoint SquareOfDisk(DiskPoint p) {
  const double r = std::hypot(p.x, p.y);
  if (r == 0.0) return {0.5, 0.5};
  double a;
  double b;
  if (std::fabs(p.x) >= std::fabs(p.y)) {
    // Right and left quarters: a = +-r, the angle from the x axis runs b / a over pi/4.
    a = p.x >= 0.0 ? r : -r;
    b = a * std::atan2(p.y / a, p.x / a) / QuarterPi;
  } else {
    // Upper and lower quarters: b = +-r, the angle from the y axis runs -a / b over pi/4.
    b = p.y >= 0.0 ? r : -r;
    a = b * (0.5 * Pi - std::atan2(p.y / b, p.x / b)) / QuarterPi;
  }
  return {0.5 * (a + 1.0), 0.5 * (b + 1.0)};
}

DiskPoint DiskOfSquare(SquarePoint q) {
  const double a = 2.0 * q.s - 1.0;
  const double b = 2.0 * q.t - 1.0;
  if (a == 0.0 && b == 0.0) return {0.0, 0.0};
  double r;
  double angle;
  if (std::fabs(a) >= std::fabs(b)) {
    r = a;
    angle = QuarterPi * (b / a);
  } else {
    r = b;
    angle = 0.5 * Pi - QuarterPi * (a / b);
  }
  return {r * std::cos(angle), r * std::sin(angle)};
}

}  // namespace korvalin::bsdfxml
