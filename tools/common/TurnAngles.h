// Angles, in degrees, that the tools need beside the library's constants.
#pragma once

namespace korvalin {

// A full turn of azimuth.
constexpr double FullTurn = 360.0;

// The largest polar angle of a direction from a ray: straight back.
constexpr double BackwardPolarAngle = 180.0;

}  // namespace korvalin
