// One incidence of a trace: the rays traced on all threads and, for a share of
// them, again on one thread, and what they are measured against: the
// distribution the tables define.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "korvalin/fidelity/TracedFidelity.h"

#include "base/ScatterConstants.h"

#include "tables/ScatterTable.h"
#include "korvalin/trace/PearsonChiSquare.h"
#include "korvalin/expected/ExpectedScatter.h"
#include "korvalin/expected/ScatterSummary.h"
#include "korvalin/trace/TraceHistograms.h"
#include "korvalin/trace/TraceRun.h"

namespace korvalin::trace {

// An incidence as the user gives it: polar angle from +z and azimuth from +x, degrees.
struct Incidence {
  double theta;
  double phi;
};

// What stays the same for every incidence of a trace.
struct TraceSettings {
  UserScatterDefinitionFunction scatter;
  const tables::ScatterModel* against;  // the target the rays are measured against, or none
  SurfaceSettings surface;
  std::uint64_t rays;
  std::uint64_t seed;
  int threads;
  std::uint64_t checkedRays;  // the first rays traced again on one thread
  double significance;        // of each incidence's test
};

struct TraceSpeed {
  int threads;
  std::uint64_t rays;         // on all threads
  double seconds;             // for them, threads started and joined
  std::uint64_t checkedRays;  // again on one thread; 0 when `threads` is 1
  double oneThreadSeconds;
  bool threadsAgree;  // the checked rays scattered the same on one thread and on all
};

struct IncidenceResult {
  Incidence incidence;
  std::uint64_t rays;
  std::uint64_t scatteredRays;
  double refusedFraction;
  std::vector<NodeWeight> nodes;
  double expectedRefusedFraction;
  TransmissionRange transmission;
  ScatterSummary traced;
  ScatterSummary tables;
  ChiSquareResult fit;
  double significance;
  TraceSpeed speed;
  double expectedSeconds;  // to derive the expected distribution
  CosineHistogram directions;
  std::vector<double> tracedPolar;    // traced rays per polar cell
  std::vector<double> expectedPolar;  // probability of a scattered ray per polar cell
  std::vector<double> targetPolar;    // the target's probability per polar cell, or empty
  std::optional<fidelity::TracedFidelity> fidelity;  // against the target, when there is one
};

// Traces the incidence on all threads and then, when that is more than one,
// its first settings.checkedRays rays on one thread, and measures the rays
// against the tables. The rays are numbered from `firstRay` in the trace's
// sequence of seeds, so that every incidence of a trace draws fresh seeds.
// `progress` hears of both passes as one run.
IncidenceResult TraceIncidence(const TraceSettings& settings,
                               const std::vector<ScatterTable>& tables, const Incidence& incidence,
                               std::uint64_t firstRay, const ProgressCallback& progress);

// Incidences the table set covers: every call up to the last polar node of the
// grid; beyond it, the calls that step to the missing next node are refused
// (a share growing from none at 20 degrees to all at 25); from 25 degrees on,
// every call.
constexpr double LastPolarNode = PolarNodeSpacing * (PolarNodeCount - 1);
constexpr double FirstPolarAngleRefusedWhole = PolarNodeSpacing * PolarNodeCount;

// The share of calls at the incidence that draw a node beyond the grid.
double BeyondGridShare(const std::vector<NodeWeight>& nodes);

// What a trace can say of one incidence, in the order it is decided.
enum class IncidenceVerdict {
  Failed,            // the library does not scatter as its tables say, or differs between threads
  BeyondGrid,        // every call refused, as the grid ends before it: nothing to test
  PartlyBeyondGrid,  // the rays scattered fit, but a share of calls lies beyond the grid
  Untested,          // within the grid, but too few rays scattered for a test
  Passed,            // tested, and the rays fit the tables
};

IncidenceVerdict VerdictOf(const IncidenceResult& result);

// The incidence shows no fault: its fit at the settings' significance (or no
// test), the same rays on every thread. Only an incidence that was tested
// whole and fits has passed: see VerdictOf.
bool IncidenceSound(const IncidenceResult& result);

}  // namespace korvalin::trace
