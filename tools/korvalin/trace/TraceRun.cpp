#include "korvalin/trace/TraceRun.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <thread>

#include "host/ScatterConstants.h"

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

TransmissionRange EmptyRange() {
  return {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

TransmissionRange Widened(TransmissionRange range, double value) {
  return {std::min(range.lowest, value), std::max(range.highest, value)};
}

// The range covering both; an empty range changes nothing.
TransmissionRange Merged(TransmissionRange x, TransmissionRange y) {
  return {std::min(x.lowest, y.lowest), std::max(x.highest, y.highest)};
}

// One call of the library for ray `index`, with its outcome stored at `index`.
void TraceOneRay(const TraceRequest& request, std::uint64_t index, double* data,
                 std::vector<std::optional<Direction>>& outcomes) {
  SetRay(data, request.incident, RaySeed(request.seed, request.firstRay + index));
  if (request.scatter(data) == ResultSuccess) outcomes[index] = ScatteredDirection(data);
}

// A thread's work: chunks of consecutive rays until none is left.
void TraceChunks(const TraceRequest& request, SharedProgress& shared,
                 std::vector<std::optional<Direction>>& outcomes, TransmissionRange& range) {
  std::vector<double> data = MakeHostDataArray(request.surface);
  TransmissionRange seen = EmptyRange();  // kept local: no cache line shared per call
  for (;;) {
    const std::uint64_t first = shared.nextRay.fetch_add(ChunkRays);
    if (first >= request.rays) break;
    const std::uint64_t last = std::min(first + ChunkRays, request.rays);
    for (std::uint64_t index = first; index < last; ++index) {
      TraceOneRay(request, index, data.data(), outcomes);
      seen = Widened(seen, HandedBackTransmission(data.data()));
    }
    shared.raysDone.fetch_add(last - first);
  }
  range = seen;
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
  TracedRays traced{std::vector<std::optional<Direction>>(request.rays), EmptyRange(), 0.0};
  std::vector<TransmissionRange> ranges(request.threads, EmptyRange());
  SharedProgress shared;

  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int t = 0; t < request.threads; ++t)
    threads.emplace_back(TraceChunks, std::cref(request), std::ref(shared),
                         std::ref(traced.outcomes), std::ref(ranges[t]));
  WaitForThreads(request, shared, progress);
  for (auto& thread : threads) thread.join();
  traced.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  if (progress) progress(request.rays, request.rays);
  for (const auto& range : ranges)
    traced.transmission = Merged(traced.transmission, range);
  return traced;
}

}  // namespace korvalin::trace
