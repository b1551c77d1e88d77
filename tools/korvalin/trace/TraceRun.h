// Tracing rays through the library on several threads, each thread with its
// own data array, as a host that scatters rays in parallel does, and tallying
// them as they come.
#pragma once

#include <cstdint>
#include <functional>

#include "base/EntryPoints.h"
#include "common/HostCall.h"
#include "korvalin/trace/ScatterTally.h"

namespace korvalin::trace {

struct TraceRequest {
  UserScatterDefinitionFunction scatter;
  SurfaceSettings surface;
  Direction incident;
  std::uint64_t firstRay;  // number of the first ray in the trace's sequence of seeds
  std::uint64_t rays;
  std::uint64_t seed;
  int threads;
  std::uint64_t checkedRays = 0;  // the first rays, whose outcomes also enter the checked digest
  bool byProjectedCell = false;   // also count the rays by projected cell
};

struct TracedRays {
  // Ray i (from 0) is always traced with RaySeed(seed, firstRay + i), so the
  // tally does not depend on the number of threads.
  ScatterTally tally;
  double seconds;  // wall-clock time of the calls and their tallies, threads started and joined
};

// Told, now and then from the calling thread, how many rays are done of how many.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Makes one untimed call that lets the library load its tables, then traces
// request.rays rays on request.threads threads, tallies them and times it all.
TracedRays TraceRays(const TraceRequest& request, const ProgressCallback& progress);

}  // namespace korvalin::trace
