// The calls `korvalin bench` times: the library called as a host calls it, and
// the floor, the math those calls cannot avoid, on the same inputs.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/EntryPoints.h"
#include "korvalin/bench/ScatterMix.h"

namespace korvalin::bench {

// Calls of one kind ready on one thread: makes `calls` of them, cycling through
// its inputs, and returns the sum of their results so that none is left out.
using PreparedPass = std::function<double(long calls)>;

// Prepares the calls of one kind for thread number `thread` (0, 1, ...): its
// own inputs and, for the library, a data array of its own.
using PassKind = std::function<PreparedPass(int thread)>;

// The inputs a thread's calls cycle through, by thread number.
using CallInputs = std::function<std::vector<MixCall>(int thread)>;

// The mix: stream thread + 1 of MakeMixCalls, so every thread has its own.
std::vector<MixCall> MixInputs(int thread);

// The library's entry point on `inputs`, with the table directory, transmission
// 1 and normal +z in every call's data array, as a host fills it.
PassKind LibraryCalls(UserScatterDefinitionFunction scatter, const std::string& directory,
                      CallInputs inputs);

// UnavoidableMathOfCall on the mix's inputs.
PassKind FloorCalls();

}  // namespace korvalin::bench
