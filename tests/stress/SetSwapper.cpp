/*
 * A forked child replaces the set under a folder again and again, alternating the two sets, while
 * the test reads it. The stop flag and counters live in anonymous shared memory mapped before the
 * fork, so both processes see the same ones. Stop raises the flag, waits for the child and returns
 * the count, or -1 after any failed write; the destructor calls Stop before unmapping.
 */
#include "SetSwapper.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <thread>

#include "storage/SetRecord.h"
#include "storage/SetReplacement.h"

namespace korvalin::testing {

// What the test and the writer share, in memory mapped into both.
struct SetSwapper::Shared {
  std::atomic<bool> stop{false};
  std::atomic<int> replaced{0};
  std::atomic<int> failed{0};
};

std::string SwappedSetModel(int set) { return "set " + std::to_string(set); }

bool WriteSwappedSet(const std::string& directory, const std::vector<ScatterTable>& tables,
                     int set, bool exchange) {
  const std::string record =
      RecordText({{"format", RecordFormat}, {"model", SwappedSetModel(set)}});
  return WriteTableSetSafely(directory, tables, record, {true, exchange, {}}).written.ok();
}

SetSwapper::SetSwapper(const std::string& directory, const std::vector<ScatterTable> (&sets)[2],
                       bool exchange, int pauseMilliseconds) {
  void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                      -1, 0);
  if (memory == MAP_FAILED) throw std::runtime_error("mmap failed");
  shared_ = new (memory) Shared{};
  std::fflush(nullptr);  // nothing buffered here is written twice
  child_ = fork();
  if (child_ == 0) {
    // Starting at 1 writes sets[1] first, then sets[0], so each write changes the set already in
    // place.
    for (int i = 1; !shared_->stop.load(); ++i) {
      if (!WriteSwappedSet(directory, sets[i % 2], i % 2, exchange)) ++shared_->failed;
      ++shared_->replaced;
      std::this_thread::sleep_for(std::chrono::milliseconds(pauseMilliseconds));
    }
    // _exit ends the child without running the parent's destructors or exit handlers.
    _exit(0);
  }
}

int SetSwapper::Replaced() const { return shared_->replaced.load(); }

int SetSwapper::Stop() {
  // Makes a second call, as the destructor makes, skip the wait.
  if (child_ > 0) {
    shared_->stop = true;
    int status = 0;
    waitpid(child_, &status, 0);
    child_ = -1;
  }
  return shared_->failed.load() > 0 ? -1 : shared_->replaced.load();
}

SetSwapper::~SetSwapper() {
  Stop();
  munmap(shared_, sizeof(Shared));
}

}  // namespace korvalin::testing
