// The limits on the target (--max-tv, --max-stray) judge what the rays say of
// the exact figures, not the sampled figures themselves: a sound set held to
// its own exact figures (those of `tables fidelity`) passes at every ray
// count, failing no more often than the trace's significance over seeds,
// while a set made for another target still fails at 10^5 rays.
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "TraceFixtures.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::trace {
namespace {

using Json = nlohmann::json;
using testing::RunKorvalin;

constexpr int SeedsPerCount = 10;
constexpr double TraceSignificance = 0.01;

// The document of a command run with --json that exits with `status`.
Json JsonOf(std::vector<std::string> arguments, int status) {
  arguments.push_back("--json");
  const testing::CommandRun run = RunKorvalin(arguments);
  EXPECT_EQ(run.exitStatus, status) << run.Output();
  return Json::parse(run.out);
}

class TargetLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto made = RunKorvalin({"tables", "make", "--model", "gaussian", "--fwhm", "20",
                                   "--tables", set()});
    ASSERT_EQ(made.exitStatus, 0) << made.Output();
  }
  std::string set() const { return directory_.path() + "/gaussian20"; }

  // A trace of the set at normal incidence (node 101 alone) against `target`.
  std::vector<std::string> Trace(const std::string& rays, const std::string& target) const {
    return {"trace", "--lib", testing::ModulePath(), "--tables", set(), "--incidence", "0",
            "--rays", rays, "--check-rays", "0", "--against", target};
  }

 private:
  korvalin::testing::TemporaryDirectory directory_;
};

TEST_F(TargetLimits, ASoundSetAtItsExactFiguresPassesAtAnyRayCount) {
  const Json exact = JsonOf({"tables", "fidelity", set(), "--model", "gaussian", "--fwhm", "20",
                             "--node", "101"},
                            0)["worst"];
  const double tv = exact["tv"].get<double>();
  const double stray = exact["stray_light_percent"].get<double>();
  ASSERT_GT(tv, 0.0);
  int traces = 0, falseAlarms = 0;
  for (const char* rays : {"1e3", "1e4", "1e5", "1e6"})
    for (int seed = 1; seed <= SeedsPerCount; ++seed) {
      std::vector<std::string> trace = Trace(rays, "--model gaussian --fwhm 20");
      trace.insert(trace.end(), {"--seed", std::to_string(seed), "--max-tv", fmt::format("{}", tv),
                                 "--max-stray", fmt::format("{}", stray), "--json"});
      const testing::CommandRun run = RunKorvalin(trace);
      const Json document = Json::parse(run.out);
      const Json& against = document["incidences"][0]["against"];
      SCOPED_TRACE(fmt::format("{} rays, seed {}: {}", rays, seed, against.dump()));
      ++traces;
      // The raw figure lies above the exact one at every count up to 10^5
      // (the sampling level of TV alone exceeds it): judged raw, most would fail.
      if (std::string(rays) != "1e6") {
        EXPECT_GT(against["tv"].get<double>(), tv);
      }
      EXPECT_LE(against["exact_at_least"]["tv"].get<double>(), tv);
      // 10^3 rays are too few for the test against the tables (not tested
      // whole, exit 3); only a failure (exit 2) is a false alarm.
      EXPECT_NE(run.exitStatus, 1) << run.Output();
      if (run.exitStatus == 2) ++falseAlarms;
    }
  EXPECT_LE(falseAlarms, static_cast<int>(TraceSignificance * traces));
}

// A round Gaussian's set against the 20 by 5 degree spot: its exact TV is far
// above the limit, and 10^5 rays say so.
TEST_F(TargetLimits, AWrongTargetFailsAtATenthOfAMillionRays) {
  std::vector<std::string> trace = Trace("1e5", "--model elliptical --fwhm-a 20 --fwhm-b 5");
  trace.insert(trace.end(), {"--max-tv", "0.05"});
  const Json document = JsonOf(trace, 2);
  EXPECT_EQ(document["verdict"]["outcome"], "failed");
  ASSERT_EQ(document["verdict"]["reasons"].size(), 1u);
  const Json& reason = document["verdict"]["reasons"][0];
  EXPECT_EQ(reason["figure"], "tv_at_least");
  EXPECT_GT(reason["value"].get<double>(), 0.05);
  EXPECT_EQ(document["target"]["passed"], false);
}

}  // namespace
}  // namespace korvalin::trace
