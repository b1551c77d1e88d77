/*
 * Summarizes one scatter table: its 50th and 90th percentile polar angles, and how widely it
 * spreads along a and along b. The spreads come from feeding midpoint deviates of 400 polar strata
 * and 360 azimuth strata through the sampler's own PolarAngleAt and AzimuthAt, so the figures
 * follow what the sampler draws. CapSineOfTable is shared with the density code for the cap below
 * the first percentile.
 */
#include "korvalin/tables/commands/TableSummary.h"

#include <cmath>

#include "sampling/SampleScatterDirection.h"

namespace korvalin::tables {
namespace {

// Evenly spaced deviates, at the middles of equal strata of (0, 1].
constexpr int PolarStrata = 400;
constexpr int AzimuthStrata = 360;

}  // namespace

double CapSineOfTable(const ScatterTable& table) {
  // PolarQuantiles[1] is the first percentile. For example, 2 degrees gives sin(1 degree), about
  // 0.01745.
  return std::sin(Deg * table.PolarQuantiles[1] * 0.5);
}

TableSummary SummarizeScatterTable(const ScatterTable& table) {
  const double capSine = CapSineOfTable(table);
  double sumA = 0.0;
  double sumB = 0.0;
  int polarDraws = 0;
  for (int e = 0; e < PolarStrata; ++e) {
    const double polar =
        PolarAngleAt(100.0 * (e + 0.5) / PolarStrata, table.PolarQuantiles, capSine);
    // Rejected draws, including NaN, are excluded from the count below, so the mean covers only
    // the angles the sampler keeps.
    if (!(polar >= 0.0)) continue;  // the sampler redraws negative angles
    ++polarDraws;
    const double sinPolar = std::sin(polar * Deg);
    // The azimuth row is the whole degree of the polar angle; 3.7 degrees uses row 3.
    const int row = static_cast<int>(std::floor(polar));
    for (int d = 0; d < AzimuthStrata; ++d) {
      const double azimuth =
          AzimuthAt(360.0 * (d + 0.5) / AzimuthStrata, table.AzimuthQuantiles[row]);
      const double alongA = std::cos(azimuth * Deg) * sinPolar;
      const double alongB = std::sin(azimuth * Deg) * sinPolar;
      sumA += alongA * alongA;
      sumB += alongB * alongB;
    }
  }
  // If every polar draw were rejected, count would be zero and the spreads would not be finite
  // numbers.
  const double count = static_cast<double>(polarDraws) * AzimuthStrata;
  return TableSummary{table.PolarQuantiles[50], table.PolarQuantiles[90],
                      std::asin(std::sqrt(sumA / count)) / Deg,
                      std::asin(std::sqrt(sumB / count)) / Deg, table.SpareValue};
}

}  // namespace korvalin::tables
