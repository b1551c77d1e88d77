// The rounds of `korvalin bench`: each round times the passes it compares back
// to back, in alternating order, so that each round's ratio is taken at one
// moment of the machine; every figure is the median over the rounds.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/EntryPoints.h"

namespace korvalin::bench {

// The fixed incidences timed beside the mix, in degrees.
struct FixedIncidence {
  double theta;
  double phi;
};
constexpr FixedIncidence NormalIncidence{0.0, 0.0};
constexpr FixedIncidence ObliqueIncidence{12.0, 37.0};

struct BenchSettings {
  int threads;  // of the thread-scaling passes
  int rounds;
  long calls;  // per pass, and per thread in a pass on several threads
};

// Nanoseconds per call of every pass of one round; on threads, per call per thread.
struct RoundTimes {
  double floor;
  double mix;
  double normal;
  double oblique;
  double mixOnOneThread;
  double mixOnThreads;
  double floorOnOneThread;
  double floorOnThreads;
};

// Medians over the rounds.
struct BenchFigures {
  double floor;            // ns per call
  double mix;              // ns per call
  double mixOverFloor;     // the median of each round's mix / floor
  double normal;           // ns per call
  double oblique;          // ns per call
  double mixEfficiency;    // of each round's t(1 thread) / t(N threads), per call per thread
  double floorEfficiency;  // the same for the floor
};

// A pass that runs when called and returns its nanoseconds per call.
using TimedPass = std::function<double()>;

// Runs the passes in order in even rounds and in reverse order in odd ones, so
// that neighbours stay neighbours and neither goes first every time. The
// times come back in the passes' order.
std::vector<double> TimeRound(const std::vector<TimedPass>& passes, int round);

// The medians of the rounds' figures.
BenchFigures SummarizeRounds(const std::vector<RoundTimes>& rounds);

// Times the library's entry point on the mix (whose table set is loaded from
// `directory`), at the fixed incidences, and on `settings.threads` threads,
// after one round that warms the caches and is not counted.
std::vector<RoundTimes> TimeScatterRounds(UserScatterDefinitionFunction scatter,
                                          const std::string& directory,
                                          const BenchSettings& settings);

}  // namespace korvalin::bench
