#include "korvalin/bench/PassTiming.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace korvalin::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Where every pass's sum goes, so that the compiler keeps every call.
volatile double sink = 0.0;

double NanosecondsPerCall(Clock::duration elapsed, long calls) {
  return std::chrono::duration<double, std::nano>(elapsed).count() / static_cast<double>(calls);
}

// Threads that each prepare their pass, then wait for one release.
class StartingGate {
 public:
  explicit StartingGate(int threads) : threads_(threads) {}

  // Called by a worker once it is ready: returns when the gate opens.
  void ArriveAndWait() {
    ready_.fetch_add(1, std::memory_order_acq_rel);
    while (!open_.load(std::memory_order_acquire)) std::this_thread::yield();
  }

  // Returns once every worker is ready.
  void WaitUntilAllReady() const {
    while (ready_.load(std::memory_order_acquire) < threads_) std::this_thread::yield();
  }

  // Lets every waiting worker through.
  void Open() { open_.store(true, std::memory_order_release); }

 private:
  const int threads_;
  std::atomic<int> ready_{0};
  std::atomic<bool> open_{false};
};

}  // namespace

double TimeOnThisThread(const PassKind& kind, long calls) {
  PreparedPass pass = kind(0);
  const Clock::time_point start = Clock::now();
  const double sum = pass(calls);
  const Clock::duration elapsed = Clock::now() - start;
  sink = sink + sum;
  return NanosecondsPerCall(elapsed, calls);
}

double TimeOnThreads(const PassKind& kind, int threads, long calls) {
  StartingGate gate(threads);
  std::vector<double> sums(threads);
  std::vector<Clock::time_point> ends(threads);
  std::vector<std::thread> workers;
  try {
    for (int t = 0; t < threads; ++t)
      workers.emplace_back([&, t] {
        PreparedPass pass = kind(t);
        gate.ArriveAndWait();
        sums[t] = pass(calls);
        ends[t] = Clock::now();
      });
  } catch (...) {  // a thread that could not start: let the started ones finish
    gate.Open();
    for (std::thread& worker : workers) worker.join();
    throw;
  }
  gate.WaitUntilAllReady();
  const Clock::time_point start = Clock::now();
  gate.Open();
  for (std::thread& worker : workers) worker.join();
  for (double sum : sums) sink = sink + sum;
  return NanosecondsPerCall(*std::max_element(ends.begin(), ends.end()) - start, calls);
}

}  // namespace korvalin::bench
