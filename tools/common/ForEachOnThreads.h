// A loop spread over threads: the one way the tools share out independent work.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>
#include <vector>

namespace korvalin {

// Runs task(worker, i) once for each i in [0, count) on `workers` threads,
// worker being the thread's own number; the next i goes to whichever thread
// is free first. One worker runs the loop on the calling thread.
template <class Task>
void ForEachOnThreads(std::size_t count, int workers, const Task& task) {
  if (workers <= 1) {  // on the calling thread: no thread to start for a loop that has one
    for (std::size_t i = 0; i < count; ++i) task(0, i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int worker = 0; worker < workers; ++worker)
    threads.emplace_back([&, worker] {
      for (std::size_t i = next++; i < count; i = next++) task(worker, i);
    });
  for (std::thread& thread : threads) thread.join();
}

}  // namespace korvalin
