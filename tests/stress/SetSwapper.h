// A child process that replaces the set under a folder again and again, as
// `tables make --replace` does, alternating between two sets, until stopped.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tables/ScatterTable.h"

namespace korvalin::testing {

// The record's model of set 0 or 1: "set 0", "set 1".
std::string SwappedSetModel(int set);

// Writes set 0 or 1 under DIRECTORY as make does, replacing the set there,
// with the record naming it (SwappedSetModel); whether it was written.
bool WriteSwappedSet(const std::string& directory, const std::vector<ScatterTable>& tables,
                     int set, bool exchange);

class SetSwapper {
 public:
  // Starts replacing the set under DIRECTORY by SETS[1], SETS[0], SETS[1], ...,
  // one step (exchange) or two renames, pausing PAUSE_MS milliseconds between.
  SetSwapper(const std::string& directory, const std::vector<ScatterTable> (&sets)[2],
             bool exchange, int pauseMilliseconds);
  SetSwapper(const SetSwapper&) = delete;
  SetSwapper& operator=(const SetSwapper&) = delete;

  // Stops the child; the sets it swapped in, or -1 if any replacement failed.
  int Stop();
  ~SetSwapper();

  // Sets swapped in so far.
  int Replaced() const;

 private:
  struct Shared;
  Shared* shared_;
  pid_t child_ = -1;
};

}  // namespace korvalin::testing
