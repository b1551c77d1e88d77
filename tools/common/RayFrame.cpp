/*
 * Builds an orthonormal frame around a ray direction k: one axis a in the l-n plane, and b = k ×
 * a. It converts between directions and frame angles (polar G from k and azimuth alpha, both in
 * degrees). The signs from FoldIncidenceAngles flip the x and y components in both directions, so
 * DirectionInFrame and AnglesInFrame invert each other.
 */
#include "common/RayFrame.h"

#include <cmath>

#include "common/TurnAngles.h"
#include "base/ScatterConstants.h"

namespace korvalin {
namespace {

Direction Cross(const Direction& u, const Direction& v) {
  return {u.m * v.n - u.n * v.m, u.n * v.l - u.l * v.n, u.l * v.m - u.m * v.l};
}

double Length(const Direction& d) { return std::sqrt(Dot(d, d)); }

}  // namespace

double Dot(const Direction& d, const Direction& e) { return d.l * e.l + d.m * e.m + d.n * e.n; }

Direction DirectionFromAngles(double thetaDegrees, double phiDegrees) {
  const double theta = thetaDegrees * Deg;
  const double phi = phiDegrees * Deg;
  return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
}

RayFrame MakeRayFrame(const Direction& k) {
  const double g = std::sqrt(k.n * k.n + k.l * k.l);
  // Dividing (n, 0, -l) by g makes it unit length. Its dot product with k is l·n - n·l = 0, so it
  // is perpendicular to k.
  const Direction a{k.n / g, 0.0, -k.l / g};
  const IncidenceAngles angles = FoldIncidenceAngles(k.l, k.m, k.n);
  // k × a is a unit vector perpendicular to both k and a, which completes a right-handed frame.
  return RayFrame{k, a, Cross(k, a), angles.signs};
}

FrameSines SinesOf(const FrameAngles& angles) {
  return FrameSines{std::sin(angles.polar * Deg), std::cos(angles.polar * Deg),
                    std::sin(angles.azimuth * Deg), std::cos(angles.azimuth * Deg)};
}

Direction DirectionInFrame(const RayFrame& frame, const FrameSines& sines) {
  const double r = sines.cosPolar;
  const double x = -sines.cosAzimuth * sines.sinPolar * frame.signs.sx;
  const double y = sines.sinAzimuth * sines.sinPolar * frame.signs.sy;
  return {r * frame.k.l + x * frame.a.l + y * frame.b.l,
          r * frame.k.m + x * frame.a.m + y * frame.b.m,
          r * frame.k.n + x * frame.a.n + y * frame.b.n};
}

Direction DirectionInFrame(const RayFrame& frame, double polar, double azimuth) {
  return DirectionInFrame(frame, SinesOf(FrameAngles{polar, azimuth}));
}

// G = atan2(|d x k|, d . k), accurate near 0; alpha from cos(alpha) sin G = -X sx
// and sin(alpha) sin G = Y sy, with X = d . a and Y = d . b.
FrameAngles AnglesInFrame(const RayFrame& frame, const Direction& d) {
  const double polar = std::atan2(Length(Cross(d, frame.k)), Dot(d, frame.k)) * InverseDeg;
  const double x = Dot(d, frame.a);
  const double y = Dot(d, frame.b);
  double azimuth = std::atan2(y * frame.signs.sy, -x * frame.signs.sx) * InverseDeg;
  // Adding a full turn to a tiny negative angle can round to exactly a full turn. The second check
  // folds that back to 0, so the result stays in [0, FullTurn).
  if (azimuth < 0.0) azimuth += FullTurn;
  if (azimuth >= FullTurn) azimuth -= FullTurn;
  return {polar, azimuth};
}

}  // namespace korvalin
