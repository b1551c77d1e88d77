// Wall-clock time of one pass of calls, on this thread or on several at once,
// with every input prepared before the clock starts.
#pragma once

#include "korvalin/bench/CallPasses.h"

namespace korvalin::bench {

// Nanoseconds per call of `calls` calls of `kind` on this thread.
double TimeOnThisThread(const PassKind& kind, long calls);

// Nanoseconds per call per thread of `threads` threads each making `calls`
// calls of `kind`. The threads start and prepare their calls first, then wait
// at a start flag; the time runs from its release until the last thread ends
// its calls. With linear scaling it equals the time of one thread's pass.
double TimeOnThreads(const PassKind& kind, int threads, long calls);

}  // namespace korvalin::bench
