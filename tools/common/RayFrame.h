// The frame the library attaches to an incident ray k: a = (n/g, 0, -l/g) and
// b = k x a, with g = sqrt(n n + l l), and the mirror signs of the ray's
// quadrant. A scattered direction at polar angle G from k and azimuth alpha is
// cos G k + X a + Y b with X = -cos(alpha) sin(G) sx and Y = sin(alpha) sin(G) sy.
#pragma once

#include "sampling/SampleScatterDirection.h"
#include "sampling/SelectScatterTable.h"

namespace korvalin {

struct RayFrame {
  Direction k;
  Direction a;
  Direction b;
  MirrorSigns signs;
};

// Polar angle G from the ray and azimuth alpha in the frame, degrees; alpha in [0, 360).
struct FrameAngles {
  double polar;
  double azimuth;
};

// The sines and cosines of G and alpha, for building many directions from few angles.
struct FrameSines {
  double sinPolar;
  double cosPolar;
  double sinAzimuth;
  double cosAzimuth;
};

// The unit direction at polar angle theta from +z and azimuth phi from +x, degrees.
Direction DirectionFromAngles(double thetaDegrees, double phiDegrees);

// The frame of a unit incident direction off the y axis (g > 0).
RayFrame MakeRayFrame(const Direction& incident);

// sin and cos of G and alpha, given in degrees.
FrameSines SinesOf(const FrameAngles& angles);

// cos G k + X a + Y b: the direction at angles (G, alpha) in the frame.
Direction DirectionInFrame(const RayFrame& frame, const FrameSines& sines);
Direction DirectionInFrame(const RayFrame& frame, double polar, double azimuth);

// The angles (G, alpha) of a unit direction in the frame, inverse of DirectionInFrame.
FrameAngles AnglesInFrame(const RayFrame& frame, const Direction& d);

// d . e
double Dot(const Direction& d, const Direction& e);

}  // namespace korvalin
