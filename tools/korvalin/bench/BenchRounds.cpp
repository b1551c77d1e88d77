/*
 * Times the benchmark's passes in rounds and reduces them to medians. TimeScatterRounds builds
 * four kinds of call (floor, mix and two fixed incidences) and wraps them as timed passes in two
 * groups: one group of single-thread passes and one group of thread-scaling passes. It runs one
 * uncounted round of each group, then one pair of groups per counted round, and keeps each round's
 * times as a RoundTimes. SummarizeRounds then takes the median of each figure over those rounds.
 */
#include "korvalin/bench/BenchRounds.h"

#include "common/RobustStatistics.h"
#include "korvalin/bench/CallPasses.h"
#include "korvalin/bench/PassTiming.h"
#include "korvalin/bench/ScatterMix.h"

namespace korvalin::bench {
namespace {

// The mix's seeds at one fixed incidence.
CallInputs FixedInputs(FixedIncidence incidence) {
  // Stream thread + 1 is the one MixInputs uses, so a thread's fixed-incidence calls carry the
  // same seeds as its mix calls and only the direction differs.
  return [incidence](int thread) {
    return MakeFixedIncidenceCalls(incidence.theta, incidence.phi, thread + 1);
  };
}

// Median over the rounds of one figure of each round.
template <typename Figure>
double MedianOf(const std::vector<RoundTimes>& rounds, Figure figure) {
  std::vector<double> values;
  for (const RoundTimes& round : rounds) values.push_back(figure(round));
  return Median(values);
}

}  // namespace

std::vector<double> TimeRound(const std::vector<TimedPass>& passes, int round) {
  std::vector<double> times(passes.size());
  for (std::size_t i = 0; i < passes.size(); ++i) {
    // With four passes, round 0 runs 0, 1, 2, 3 and round 1 runs 3, 2, 1, 0. Each time is stored
    // at its pass's own index, so callers can read the result by position in either round.
    const std::size_t pass = round % 2 == 0 ? i : passes.size() - 1 - i;
    times[pass] = passes[pass]();
  }
  return times;
}

BenchFigures SummarizeRounds(const std::vector<RoundTimes>& rounds) {
  BenchFigures figures{};
  figures.floor = MedianOf(rounds, [](const RoundTimes& r) { return r.floor; });
  figures.mix = MedianOf(rounds, [](const RoundTimes& r) { return r.mix; });
  // The median of the per-round ratios is not the ratio of the medians: rounds with ratios 2, 3
  // and 10 give 3, whatever their absolute times.
  figures.mixOverFloor = MedianOf(rounds, [](const RoundTimes& r) { return r.mix / r.floor; });
  figures.normal = MedianOf(rounds, [](const RoundTimes& r) { return r.normal; });
  figures.oblique = MedianOf(rounds, [](const RoundTimes& r) { return r.oblique; });
  // Both times are per call per thread, so 1 means linear scaling: 10 ns on one thread against
  // 12.5 ns on N threads gives 0.8.
  figures.mixEfficiency =
      MedianOf(rounds, [](const RoundTimes& r) { return r.mixOnOneThread / r.mixOnThreads; });
  figures.floorEfficiency =
      MedianOf(rounds, [](const RoundTimes& r) { return r.floorOnOneThread / r.floorOnThreads; });
  return figures;
}

std::vector<RoundTimes> TimeScatterRounds(UserScatterDefinitionFunction scatter,
                                          const std::string& directory,
                                          const BenchSettings& settings) {
  // The passes below capture these locals by reference, so they must only run inside this
  // function.
  const PassKind floor = FloorCalls();
  const PassKind mix = LibraryCalls(scatter, directory, MixInputs);
  const PassKind normal = LibraryCalls(scatter, directory, FixedInputs(NormalIncidence));
  const PassKind oblique = LibraryCalls(scatter, directory, FixedInputs(ObliqueIncidence));
  const long calls = settings.calls;
  const int threads = settings.threads;
  // Floor and mix neighbours in either order, for the round's ratio.
  const std::vector<TimedPass> onOneThread = {[&] { return TimeOnThisThread(floor, calls); },
                                              [&] { return TimeOnThisThread(mix, calls); },
                                              [&] { return TimeOnThisThread(normal, calls); },
                                              [&] { return TimeOnThisThread(oblique, calls); }};
  // Each kind's pass on one thread beside its pass on all of them.
  const std::vector<TimedPass> scaling = {[&] { return TimeOnThreads(mix, 1, calls); },
                                          [&] { return TimeOnThreads(mix, threads, calls); },
                                          [&] { return TimeOnThreads(floor, 1, calls); },
                                          [&] { return TimeOnThreads(floor, threads, calls); }};

  // The warm-up round's times are discarded.
  TimeRound(onOneThread, 0);
  TimeRound(scaling, 0);
  std::vector<RoundTimes> rounds;
  for (int round = 0; round < settings.rounds; ++round) {
    const std::vector<double> one = TimeRound(onOneThread, round);
    const std::vector<double> many = TimeRound(scaling, round);
    // The order of one and many follows the two pass lists, which matches the field order of
    // RoundTimes.
    rounds.push_back({one[0], one[1], one[2], one[3], many[0], many[1], many[2], many[3]});
  }
  return rounds;
}

}  // namespace korvalin::bench
