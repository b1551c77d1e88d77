#include "korvalin/trace/TraceRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "CallDataArray.h"
#include "base/ScatterConstants.h"

namespace korvalin::trace {
namespace {

// Rays a thread takes at a time: large enough that taking them costs nothing
// beside the calls, small enough that the threads finish together.
constexpr std::uint64_t ChunkRays = 1024;

// How often the progress callback is told while the threads work.
constexpr std::chrono::milliseconds ProgressInterval{100};

// What the threads share: the next chunk to take, the rays done, the threads finished.
struct SharedProgress {
  std::atomic<std::uint64_t> nextRay{0};
  std::atomic<std::uint64_t> raysDone{0};
  int threadsFinished = 0;
  std::mutex mutex;
  std::condition_variable finished;
};

// One call of the library for ray `index`, tallied.
void TraceOneRay(const TraceRequest& request, const RayFrame& frame, std::uint64_t index,
                 double* data, ScatterTally& tally) {
  SetRay(data, request.incident, RaySeed(request.seed, request.firstRay + index));
  std::optional<Direction> outcome;
  if (request.scatter(data) == ResultSuccess) outcome = ReadScatteredDirection(data);
  TallyRay(tally, frame, index, outcome, ReadHandedBackTransmission(data), request.checkedRays);
}

// A thread's work: chunks of consecutive rays until none is left, tallied
// locally (no cache line shared per call) and handed back at the end.
void TraceChunks(const TraceRequest& request, SharedProgress& shared, ScatterTally& result) {
  std::vector<double> data = MakeHostDataArray(request.surface);
  const RayFrame frame = MakeRayFrame(request.incident);
  ScatterTally tally;
  for (;;) {
    const std::uint64_t first = shared.nextRay.fetch_add(ChunkRays);
    if (first >= request.rays) break;
    const std::uint64_t last = std::min(first + ChunkRays, request.rays);
    for (std::uint64_t index = first; index < last; ++index)
      TraceOneRay(request, frame, index, data.data(), tally);
    shared.raysDone.fetch_add(last - first);
  }
  result = std::move(tally);
  const std::lock_guard<std::mutex> lock(shared.mutex);
  ++shared.threadsFinished;
  shared.finished.notify_one();
}

// The first call of a process loads the tables; it is made before the clock starts.
void LetLibraryLoadTables(const TraceRequest& request) {
  std::vector<double> data = MakeHostDataArray(request.surface);
  SetRay(data.data(), request.incident, RaySeed(request.seed, request.firstRay));
  request.scatter(data.data());
}

// Blocks until every thread has finished, telling the callback now and then.
void WaitForThreads(const TraceRequest& request, SharedProgress& shared,
                    const ProgressCallback& progress) {
  std::unique_lock<std::mutex> lock(shared.mutex);
  while (!shared.finished.wait_for(lock, ProgressInterval,
                                   [&] { return shared.threadsFinished == request.threads; })) {
    if (progress) progress(shared.raysDone.load(), request.rays);
  }
}

}  // namespace

TracedRays TraceRays(const TraceRequest& request, const ProgressCallback& progress) {
  LetLibraryLoadTables(request);
  std::vector<ScatterTally> tallies(request.threads);
  SharedProgress shared;

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < request.threads; ++t)
    threads.emplace_back(TraceChunks, std::cref(request), std::ref(shared), std::ref(tallies[t]));
  WaitForThreads(request, shared, progress);
  for (auto& thread : threads) thread.join();
  TracedRays traced{ScatterTally{}, 0.0};
  for (const ScatterTally& tally : tallies) MergeTally(traced.tally, tally);
  traced.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (progress) progress(request.rays, request.rays);
  return traced;
}

}  // namespace korvalin::trace
