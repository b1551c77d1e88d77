// The host's real mix of incidences: every call a new incidence from 0 to 20
// degrees at any azimuth, a new seed, on a table set whose tables differ per
// node and whose polar angles reach 85 degrees, so that calls touch all 35
// tables and every azimuth row. Shared by `korvalin bench` and the Linux
// Google Benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "tables/ScatterTable.h"

namespace korvalin::bench {

// The inputs of one scattering call: incident direction and seed slot.
struct MixCall {
  double l;
  double m;
  double n;
  double seed;
};

// Calls in one pass over the mix; their inputs take 512 KiB.
constexpr int MixCallCount = 1 << 14;

// The same calls on every platform: incidence uniform in polar angle on
// [0, 20] degrees and in azimuth on [0, 360), seeds uniform on 0..2^31 - 1.
std::vector<MixCall> MakeMixCalls(std::uint64_t streamSeed);

// The seeds of MakeMixCalls(streamSeed), every call at the one incidence
// (theta, phi) in degrees.
std::vector<MixCall> MakeFixedIncidenceCalls(double thetaDegrees, double phiDegrees,
                                             std::uint64_t streamSeed);

// The table at TableRow k of the mix set: polar quantiles 85 (j/100)^(1 + k/17),
// so every table reaches 85 degrees with its own spread, and azimuth rows
// c + w sin(c deg) with a ripple w that differs per node and per row.
ScatterTable MixTable(int row);

// The largest polar quantile of every mix table, in degrees.
constexpr double MixPolarReach = 85.0;

// Writes the 35 tables under DIR (DIR/QVX/Korvalin_48207NNN.bin), or says
// what could not be written.
ToolStatus WriteMixTableSet(const std::string& directory);

// The math one call cannot avoid on these inputs: acos and atan2 of the
// incidence, four generator values, then for one draw sin G, the sine and
// cosine of alpha and sqrt(1 - Q), with 2 asin(sqrt) below the first percentile.
double UnavoidableMathOfCall(const MixCall& call);

}  // namespace korvalin::bench
