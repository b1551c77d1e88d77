// The scattering call transcribed line by line, written independently of the
// library, for the tests and the differential fuzz target to compare against
// bit for bit.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/ScatterTable.h"

namespace korvalin::testing {

class TranscribedCall {
 public:
  // `tables` in load order, kept by reference; `maxRuns` bounds the runs of a
  // call as the library does with 1000 (another bound lets a test see what
  // the next run would have drawn).
  explicit TranscribedCall(const std::vector<ScatterTable>& tables, int maxRuns = 1000);

  // One call on the data array `v`, as the library makes it on a loaded set.
  int Call(double* v);

  // Where the last call that returned 0 took its direction: the run, from 1,
  // and the draw within that run, from 1 to 1001.
  int LastRun() const { return lastRun_; }
  int LastDraw() const { return lastDraw_; }

 private:
  int Rand();

  const std::vector<ScatterTable>& tables_;
  int maxRuns_;
  std::uint32_t state_ = 0;
  int lastRun_ = 0;
  int lastDraw_ = 0;
};

}  // namespace korvalin::testing
