#include "sampling/SampleScatterDirection.h"

#include <cmath>

#include "sampling/NonnegativeFloor.h"

namespace korvalin {
namespace {

// Outcome of one draw: a direction to test against the surface, or a new run.
enum class DrawOutcome { Built, NewRun };

// One draw: G and alpha from the table, then R k + X a + Y b mirrored by the
// signs. Q is l'^2 + m'^2 of the result, checked against 1 by the caller.
DrawOutcome DrawScatteredDirection(const IncidentRay& ray, MirrorSigns signs,
                                   const SelectedTable& table, RandomGenerator& generator,
                                   Direction& built, double& q) {
  const double u1 = UniformDeviate(generator);
  if (u1 == 0.0) return DrawOutcome::NewRun;
  const double d = 360.0 * u1;
  const double u2 = UniformDeviate(generator);
  if (u2 == 0.0) return DrawOutcome::NewRun;
  const double e = 100.0 * u2;

  const double polar = PolarAngleAt(e, table.polarQuantiles, table.capSine);
  // The whole degree of G names the azimuth row; anything else has none.
  if (!(polar >= 0.0 && polar < PolarAngleLimit)) return DrawOutcome::NewRun;
  const int row = NonnegativeFloor(polar);
  const double azimuth = AzimuthAt(d, table.azimuthQuantiles[row]);

  const double sineG = std::sin(polar * Deg);
  const double x = -(std::cos(azimuth * Deg) * (sineG * signs.sx));
  const double y = std::sin(azimuth * Deg) * (sineG * signs.sy);
  q = y * y + x * x;
  if (!(q <= Sine85)) return DrawOutcome::NewRun;

  const Direction& k = ray.k;
  const double r = std::sqrt(1.0 - q);
  built.m = y * ray.g + r * k.m;
  built.l = (x * k.n - y * ray.ml) * ray.inverseG + r * k.l;
  built.n = r * k.n - (y * k.n * k.m + x * k.l) * ray.inverseG;
  q = built.l * built.l + built.m * built.m;
  return DrawOutcome::Built;
}

// The cosine of the angle to the normal is not negative.
bool LeavesOnNormalSide(const Direction& d, const Direction& normal) {
  return !(d.m * normal.m + d.l * normal.l + d.n * normal.n < 0.0);
}

// One run: up to 1 + MaxRedrawsPerRun draws while l'^2 + m'^2 > 1, then the
// half-space test. False if the run must be started again.
bool SampleRun(const IncidentRay& ray, const Direction& normal, MirrorSigns signs,
               const SelectedTable& table, RandomGenerator& generator, Direction& scattered) {
  Direction built{};
  for (int draws = 1;; ++draws) {
    double q = 0.0;
    if (DrawScatteredDirection(ray, signs, table, generator, built, q) == DrawOutcome::NewRun)
      return false;
    if (draws > MaxRedrawsPerRun || !(q > 1.0)) break;
  }
  if (!LeavesOnNormalSide(built, normal)) return false;
  scattered = built;
  return true;
}

}  // namespace

IncidentRay MakeIncidentRay(const Direction& k) {
  const double g = std::sqrt(k.n * k.n + k.l * k.l);
  return IncidentRay{k, g, 1.0 / g, k.m * k.l};
}

// Where E (or D) is not whole, ceil is floor + 1; where it is, the entry itself.
double PolarAngleAt(double e, const double* polarQuantiles, double capSine) {
  const int j0 = NonnegativeFloor(e);
  if (j0 < 1) return 2.0 * std::asin(std::sqrt(e * capSine * capSine)) / Deg;
  if (e == j0) return polarQuantiles[j0];
  const int j1 = j0 + 1;
  return (e - j0) * polarQuantiles[j1] + (j1 - e) * polarQuantiles[j0];
}

double AzimuthAt(double d, const float* azimuthRow) {
  const int c0 = NonnegativeFloor(d);
  if (d == c0) return azimuthRow[c0];
  const int c1 = c0 + 1;
  return static_cast<double>(azimuthRow[c0]) * (c1 - d) +
         static_cast<double>(azimuthRow[c1]) * (d - c0);
}

bool SampleScatterDirection(const IncidentRay& ray, const Direction& normal, MirrorSigns signs,
                            const SelectedTable& table, RandomGenerator& generator,
                            Direction& scattered) {
  for (int run = 1; run <= MaxRuns; ++run) {
    if (SampleRun(ray, normal, signs, table, generator, scattered)) return true;
  }
  return false;
}

}  // namespace korvalin
