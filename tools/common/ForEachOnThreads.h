// A loop spread over threads: the one way the tools share out independent work.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace korvalin {

// Runs task(worker, i) once for each i in [0, count) on `workers` threads,
// worker being the thread's own number; the next i goes to whichever thread
// is free first. One worker runs the loop on the calling thread. An exception
// from a task (out of memory above all) stops the loop: the other threads take
// no new i, and the first exception is thrown again here once every thread has
// ended, as a loop on one thread would throw it.
template <class Task>
void ForEachOnThreads(std::size_t count, int workers, const Task& task) {
  if (workers <= 1) {  // on the calling thread: no thread to start for a loop that has one
    for (std::size_t i = 0; i < count; ++i) task(0, i);
    return;
  }
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  const auto stop = [&](std::exception_ptr exception) {
    const std::lock_guard<std::mutex> lock(failureMutex);
    if (!failure) failure = exception;
    next = count;
  };
  std::vector<std::thread> threads;
  try {
    for (int worker = 0; worker < workers; ++worker)
      threads.emplace_back([&, worker] {
        try {
          for (std::size_t i = next++; i < count; i = next++) task(worker, i);
        } catch (...) {
          stop(std::current_exception());
        }
      });
  } catch (...) {  // a thread that could not start: the ones started end first
    stop(std::current_exception());
  }
  for (std::thread& thread : threads) thread.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace korvalin
