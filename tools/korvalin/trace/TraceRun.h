// Tracing rays through the library on several threads, each thread with its
// own data array, as a host that scatters rays in parallel does.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "host/EntryPoints.h"
#include "korvalin/trace/HostCall.h"

namespace korvalin::trace {

struct TraceRequest {
  UserScatterDefinitionFunction scatter;
  SurfaceSettings surface;
  Direction incident;
  std::uint64_t firstRay;  // number of the first ray in the trace's sequence of seeds
  std::uint64_t rays;
  std::uint64_t seed;
  int threads;
};

// The smallest and largest transmission handed back over the calls.
struct TransmissionRange {
  double lowest;
  double highest;
};

struct TracedRays {
  // Ray i's scattered direction, or nothing where the call was refused. Ray i
  // is always traced with RaySeed(seed, firstRay + i), so the outcomes do not
  // depend on the number of threads.
  std::vector<std::optional<Direction>> outcomes;
  TransmissionRange transmission;
  double seconds;  // wall-clock time of the calls, all threads together
};

// Told, now and then from the calling thread, how many rays are done of how many.
using ProgressCallback = std::function<void(std::uint64_t done, std::uint64_t total)>;

// Makes one untimed call that lets the library load its tables, then traces
// request.rays rays on request.threads threads and times them.
TracedRays TraceRays(const TraceRequest& request, const ProgressCallback& progress);

}  // namespace korvalin::trace
