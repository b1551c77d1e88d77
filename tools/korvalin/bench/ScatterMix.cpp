/*
 * Builds the reproducible inputs and table set that the benchmark runs against. MakeMixCalls draws
 * directions and seeds from a 64-bit Mersenne Twister through platform-independent bit shifts.
 * MakeFixedIncidenceCalls reuses those draws but replaces each direction. MixTable shapes each
 * table's polar and azimuth quantiles by its row number, and WriteMixTableSet writes one table per
 * row. UnavoidableMathOfCall repeats only the generator draws and trigonometry a call cannot skip,
 * and returns their sum so that none of the work can be dropped.
 */
#include "korvalin/bench/ScatterMix.h"

#include <cmath>
#include <random>

#include "common/RayFrame.h"
#include "storage/TableSetFiles.h"
#include "base/Platform.h"
#include "sampling/UniformDeviate.h"

namespace korvalin::bench {
namespace {

constexpr double MaxMixIncidence = 20.0;  // degrees, the edge of the grid

// Uniform on [0, 1) from the top 53 bits of a 64-bit draw: the same on every platform.
double UnitInterval(std::mt19937_64& engine) {
  // Shifting by 11 keeps 53 bits, and scaling by 2^-53 maps them onto [0, 1).
  return static_cast<double>(engine() >> 11) * 0x1.0p-53;
}

}  // namespace

std::vector<MixCall> MakeMixCalls(std::uint64_t streamSeed) {
  std::mt19937_64 engine(streamSeed);
  std::vector<MixCall> calls(MixCallCount);
  for (MixCall& call : calls) {
    // Theta is uniform in polar angle, not in solid angle, and is converted to radians by Deg.
    const double theta = MaxMixIncidence * UnitInterval(engine) * Deg;
    const double phi = 360.0 * UnitInterval(engine) * Deg;
    call.l = std::sin(theta) * std::cos(phi);
    call.m = std::sin(theta) * std::sin(phi);
    call.n = std::cos(theta);
    // Shifting by 33 keeps 31 bits, 0..2^31 - 1, which a double holds exactly and the uint32 cast
    // in UnavoidableMathOfCall recovers.
    call.seed = static_cast<double>(engine() >> 33);
  }
  return calls;
}

std::vector<MixCall> MakeFixedIncidenceCalls(double thetaDegrees, double phiDegrees,
                                             std::uint64_t streamSeed) {
  const Direction incident = DirectionFromAngles(thetaDegrees, phiDegrees);
  // This makes the same draws in the same order as MakeMixCalls, so the seeds match that stream
  // exactly; only the directions are overwritten below.
  std::vector<MixCall> calls = MakeMixCalls(streamSeed);
  for (MixCall& call : calls) {
    call.l = incident.l;
    call.m = incident.m;
    call.n = incident.n;
  }
  return calls;
}

ScatterTable MixTable(int row) {
  ScatterTable table{};
  // The exponent rises from 1 at row 0 by 1/17 per row; at row 17 it is 2, and quantile j = 50 is
  // 85 × 0.25 = 21.25 degrees. Entry 0 keeps the zero from the value-initialised table.
  const double exponent = 1.0 + row / 17.0;
  for (int j = 1; j < PolarQuantileCount; ++j)
    table.PolarQuantiles[j] = MixPolarReach * std::pow(j / 100.0, exponent);
  table.SpareValue = 1.0;
  for (int i = 0; i < AzimuthRowCount; ++i) {
    // For example, row 5 and azimuth row 23 give a ripple of 1.0 + 0.3 = 1.3.
    const double ripple = 0.2 * row + 0.1 * (i % 20);
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      table.AzimuthQuantiles[i][c] = static_cast<float>(c + ripple * std::sin(c * Deg));
  }
  return table;
}

ToolStatus WriteMixTableSet(const std::string& directory) {
  std::vector<ScatterTable> tables;
  for (int row = 0; row < TableCount; ++row) tables.push_back(MixTable(row));
  return WriteScatterTableSet(directory, tables);
}

double UnavoidableMathOfCall(const MixCall& call) {
  RandomGenerator generator = SeedRandomGenerator(static_cast<std::uint32_t>(call.seed));
  const double r = UniformDeviate(generator);
  const double t = UniformDeviate(generator);
  const double u1 = UniformDeviate(generator);
  const double u2 = UniformDeviate(generator);
  const double theta = std::acos(call.n) * InverseDeg;
  const double phi = std::atan2(std::fabs(call.m), std::fabs(call.l)) * InverseDeg;
  const double e = 100.0 * u2;
  // The branch is taken when u2 < 0.01. Otherwise the polar angle is linear in u2: u2 = 0.5 gives
  // 42.5 degrees.
  const double polar =
      e < 1.0 ? 2.0 * std::asin(std::sqrt(e * 0.01 * 0.01)) / Deg : MixPolarReach * u2;
  const double sineG = std::sin(polar * Deg);
  const double alpha = 360.0 * u1 * Deg;
  const double x = std::cos(alpha) * sineG;
  const double y = std::sin(alpha) * sineG;
  return std::sqrt(1.0 - (x * x + y * y)) + r + t + theta + phi;
}

}  // namespace korvalin::bench
