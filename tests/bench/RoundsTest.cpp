// The method of `korvalin bench`: the order of the passes in a round, the
// medians it reports, and what the clock of a pass on several threads covers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "common/RobustStatistics.h"
#include "korvalin/bench/BenchRounds.h"
#include "korvalin/bench/PassTiming.h"

namespace korvalin::bench {
namespace {

TEST(Rounds, RunThePassesForwardThenBackwardAndReturnTheirTimesInOrder) {
  std::vector<int> order;
  std::vector<TimedPass> passes;
  for (int i = 0; i < 4; ++i)
    passes.push_back([&order, i] {
      order.push_back(i);
      return 10.0 * i;
    });
  const std::vector<double> times = {0.0, 10.0, 20.0, 30.0};
  const std::vector<int> forward = {0, 1, 2, 3};
  const std::vector<int> backward = {3, 2, 1, 0};
  for (int round : {0, 1, 2}) {
    order.clear();
    EXPECT_EQ(TimeRound(passes, round), times);
    EXPECT_EQ(order, round % 2 == 0 ? forward : backward) << "round " << round;
  }
}

TEST(Rounds, MedianOfOddAndEvenCounts) {
  EXPECT_EQ(Median({5.0, 1.0, 3.0}), 3.0);
  EXPECT_EQ(Median({4.0, 1.0, 3.0, 2.0}), 2.5);
  EXPECT_EQ(Median({7.0}), 7.0);
}

// The quantile interpolates linearly between the sorted values around q (n - 1).
TEST(Rounds, QuantileInterpolatesBetweenTheSortedValues) {
  struct Case {
    std::vector<double> values;
    double q;
    double expected;
  };
  const std::vector<Case> cases = {{{5.0, 1.0, 4.0, 2.0, 3.0}, 0.0, 1.0},
                                   {{5.0, 1.0, 4.0, 2.0, 3.0}, 1.0, 5.0},
                                   {{5.0, 1.0, 4.0, 2.0, 3.0}, 0.25, 2.0},
                                   {{5.0, 1.0, 4.0, 2.0, 3.0}, 0.5, 3.0},
                                   {{10.0, 0.0}, 0.25, 2.5},
                                   {{8.0, 0.0, 4.0}, 0.75, 6.0},
                                   {{}, 0.5, 0.0}};
  for (const Case& c : cases) EXPECT_EQ(Quantile(c.values, c.q), c.expected) << c.q;
}

// Rounds on a machine whose speed drifts between them: each figure is the
// median of that figure over the rounds, ratios included, and not the ratio
// of two medians taken at different moments (mix 150 / floor 65 = 2.31 here,
// efficiency 150 / 150 = 1.0 for the mix and 60 / 100 = 0.6 for the floor).
TEST(Rounds, RatiosAreTheMedianOfEachRoundsRatio) {
  const std::vector<RoundTimes> rounds = {
      // floor  mix  normal oblique  mix: 1 thread, N  floor: 1 thread, N
      {50.0, 150.0, 70.0, 90.0, 100.0, 125.0, 50.0, 50.0},
      {65.0, 130.0, 60.0, 80.0, 200.0, 400.0, 60.0, 120.0},
      {100.0, 180.0, 80.0, 100.0, 150.0, 150.0, 80.0, 100.0},
  };
  const BenchFigures figures = SummarizeRounds(rounds);
  EXPECT_DOUBLE_EQ(figures.floor, 65.0);
  EXPECT_DOUBLE_EQ(figures.mix, 150.0);
  EXPECT_DOUBLE_EQ(figures.mixOverFloor, 2.0);
  EXPECT_DOUBLE_EQ(figures.normal, 70.0);
  EXPECT_DOUBLE_EQ(figures.oblique, 90.0);
  EXPECT_DOUBLE_EQ(figures.mixEfficiency, 0.8);
  EXPECT_DOUBLE_EQ(figures.floorEfficiency, 0.8);
}

// Every thread's calls are ready before any thread starts its pass, and the
// preparation, however slow, is outside the pass's time.
TEST(PassTiming, ThreadsPrepareBeforeTheClockStarts) {
  constexpr int Threads = 4;
  constexpr auto Preparation = std::chrono::milliseconds(300);
  std::atomic<int> prepared{0};
  std::atomic<int> passesStartedEarly{0};
  const PassKind kind = [&](int) -> PreparedPass {
    std::this_thread::sleep_for(Preparation);
    prepared.fetch_add(1);
    return [&](long calls) {
      if (prepared.load() != Threads) passesStartedEarly.fetch_add(1);
      double sum = 0.0;
      for (long i = 0; i < calls; ++i) sum += static_cast<double>(i);
      return sum;
    };
  };
  constexpr long Calls = 1000;
  const double nanosecondsPerCall = TimeOnThreads(kind, Threads, Calls);
  EXPECT_EQ(passesStartedEarly.load(), 0);
  EXPECT_GT(nanosecondsPerCall, 0.0);
  // A pass of 1000 additions takes microseconds; a clock started before the
  // preparation would show the whole 300 ms.
  const std::chrono::duration<double, std::nano> preparation = Preparation;
  EXPECT_LT(nanosecondsPerCall * Calls, preparation.count() / 2);
}

}  // namespace
}  // namespace korvalin::bench
