// The exit codes and limits every `korvalin` command shares, named once.
#pragma once

#include <algorithm>
#include <thread>

namespace korvalin {

// ---- Exit codes ---------------------------------------------------------------

constexpr int ExitSuccess = 0;
// Bad input: an option, a file or a library the command cannot use. Also the
// status of a command line that cannot be parsed.
constexpr int ExitBadInput = 1;
// The command ran and its check failed: a trace whose library does not
// scatter as its tables say.
constexpr int ExitCheckFailed = 2;
// The command ran and found no fault, but could not check everything it was
// asked to: a trace at an incidence the table set does not cover (beyond the
// grid, whole or in part), or with too few rays scattered to test.
constexpr int ExitNotCovered = 3;

// ---- Limits ---------------------------------------------------------------------

// Threads one command may call the library from: far above any desktop's
// cores, and bounded so that per-thread tallies (about 3.5 MB each in a
// trace) stay within a workstation's memory.
constexpr int MaxThreads = 256;

// The machine's cores, at least one: the threads a command works on unless told otherwise.
inline int MachineCores() {
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

}  // namespace korvalin
