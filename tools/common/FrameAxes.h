// The four directions of a ray frame the tools name, and the one rule by which
// every picture and every profile curve counts angles along them.
//
// A direction at polar angle G from the ray and azimuth alpha in the frame of
// the library is cos G k - cos(alpha) sin G a + sin(alpha) sin G b: it leans
// toward -a at alpha 0, +b at 90, +a at 180 and -b at 270. The tools count an
// angle along a cut positive toward +a and +b, and draw +a to the right and
// +b up.
#pragma once

#include <cmath>

#include "base/ScatterConstants.h"
#include "common/TurnAngles.h"

namespace korvalin {

// The frame azimuths of the positive and negative sides of the two axes.
constexpr double PlusAAzimuth = 180.0;
constexpr double MinusAAzimuth = 0.0;
constexpr double PlusBAzimuth = 90.0;
constexpr double MinusBAzimuth = 270.0;

// A direction's place in a picture of the frame: degrees of G toward +a
// (right) and toward +b (up).
struct TowardAxes {
  double plusA;
  double plusB;
};

// (-G cos alpha, G sin alpha): the picture's place of the direction at (G, alpha).
inline TowardAxes TowardAxesOf(double polar, double azimuth) {
  return {-polar * std::cos(azimuth * Deg), polar * std::sin(azimuth * Deg)};
}

// The frame azimuth, in [0, 360), of the direction at the picture's place
// (plusA, plusB): the inverse of TowardAxesOf for its azimuth.
inline double AzimuthToward(double plusA, double plusB) {
  return std::fmod(std::atan2(plusB, -plusA) / Deg + FullTurn, FullTurn);
}

}  // namespace korvalin
