// Direction sampling: a polar angle from the polar quantiles, an azimuth from
// the row of that angle's whole degree, rebuilt in the incident ray's frame.
#pragma once

#include "base/Direction.h"
#include "sampling/SelectScatterTable.h"
#include "sampling/UniformDeviate.h"

namespace korvalin {

// The incident direction k with the values of its frame: g = sqrt(n n + l l),
// 1/g and m l. The frame is a = (n/g, 0, -l/g), b = k x a = (-m l/g, g, -m n/g).
struct IncidentRay {
  Direction k;
  double g;
  double inverseG;
  double ml;
};

IncidentRay MakeIncidentRay(const Direction& k);

// Polar angle G in degrees at E = 100 u in (0, 100]: linear in the quantiles P
// from the first percentile on; below it, the angle of a direction spread
// uniformly over the solid angle of the cone of half-angle P[1] (s = CapSine).
double PolarAngleAt(double e, const double* polarQuantiles, double capSine);

// Azimuth in degrees at D = 360 u in (0, 360], linear in one row of azimuth quantiles.
double AzimuthAt(double d, const float* azimuthRow);

// Draws scattered directions until one leaves on the normal's side of the
// surface. False when MaxRuns runs end without one.
bool SampleScatterDirection(const IncidentRay& ray, const Direction& normal, MirrorSigns signs,
                            const SelectedTable& table, RandomGenerator& generator,
                            Direction& scattered);

}  // namespace korvalin
