// A fit says when it does not fit: the lack-of-fit figures stay quiet on noisy
// scans of the right model (a false alarm is as grave as a miss) and speak on
// wrong ones; a parameter the data do not determine is named, its interval
// never printed beyond its range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "SyntheticScan.h"
#include "korvalin/fit/FitRun.h"
#include "korvalin/fit/Identifiability.h"
#include "korvalin/fit/LackOfFit.h"

namespace korvalin::fit {
namespace {

using testing::ScanLayout;
using testing::ScanNoise;
using testing::ScanTruth;
using testing::Steps;

struct ScanCase {
  std::string name;
  ScanTruth truth;
  ScanLayout layout;
  Shape shape;
  bool floor;
};

FitOutcome FitScan(const ScanCase& c, const ScanNoise& noise, std::uint64_t seed) {
  const auto scan = testing::SyntheticScan(c.truth, c.layout, noise, seed);
  const FitData data =
      PointsOfScan(scan, tables::DataFrame::Ray, tables::Quantity::Intensity, "scan.csv");
  return RunFit(data, FitSettings{c.shape, c.floor, Loss::SoftL1, 400});
}

bool WarnsOfLackOfFit(const FitOutcome& outcome) {
  return std::any_of(outcome.warnings.begin(), outcome.warnings.end(),
                     [](const std::string& w) { return w.rfind("lack of fit", 0) == 0; });
}

const ScanLayout ThreeIncidences{{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 40, 40), Steps(0, 345, 23)};

// Scans of the right model, from coarse to dense, with 5% noise and 1% outliers.
const std::vector<ScanCase>& RightModels() {
  static const std::vector<ScanCase> cases = {
      {"abg with a floor",
       {"abg", {0.02, 0.0004, 1.8}, 0.002},
       {{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 60, 30), Steps(0, 345, 23)},
       Shape::Abg,
       true},
      {"elliptical",
       {"elliptical", {18.7, 5.3}, 1e-4, {1.0, 2.0, 0.5}},
       {{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 30, 30), Steps(0, 345, 23)},
       Shape::Elliptical,
       true},
      {"gaussian with a floor, fine grid",
       {"gaussian", {10.0}, 0.01, {3.0, 1.0, 2.0}},
       ThreeIncidences,
       Shape::Gaussian,
       true},
      {"gaussian, coarse grid",
       {"gaussian", {25.0}, 0.0, {1.0}},
       {{{0, 0}}, Steps(0, 30, 6), Steps(0, 315, 7)},
       Shape::Gaussian,
       false},
  };
  return cases;
}

// Over 200 scans of each right model, no warning at all: no lack of fit (the
// tests' level makes one in 200 fits unlikely even summed over the figures and
// cases), and every parameter determined.
TEST(LackOfFit, RaisesNoFalseAlarmOnScansOfTheRightModel) {
  constexpr int Seeds = 200;
  for (const auto& c : RightModels()) {
    SCOPED_TRACE(c.name);
    int alarms = 0;
    for (int seed = 1; seed <= Seeds; ++seed) {
      const FitOutcome fit = FitScan(c, ScanNoise{}, 5000 + seed);
      ASSERT_TRUE(fit.errors.empty()) << "seed " << seed << ": " << fit.errors.front();
      if (!fit.warnings.empty()) {
        ++alarms;
        ADD_FAILURE() << "seed " << seed << ": " << fit.warnings.front();
      }
    }
    EXPECT_EQ(alarms, 0);
  }
}

// Two datasheet-like curves of 21 points each (0 to 40 degrees, 3% noise) of an
// elliptical diffuser, fitted by the right model: the small-sample limits keep
// false alarms below one in a thousand.
TEST(LackOfFit, RaisesNoFalseAlarmOnShortNoisyProfiles) {
  constexpr int Seeds = 1000;
  std::mt19937_64 random(11);
  std::normal_distribution<double> noise(0.0, 0.03);
  int alarms = 0;
  for (int seed = 0; seed < Seeds; ++seed) {
    tables::ProfileCurve a;
    tables::ProfileCurve b;
    for (int i = 0; i <= 20; ++i) {
      const double angle = 2.0 * i;
      a.angles.push_back(angle);
      b.angles.push_back(angle);
      a.intensities.push_back(std::exp(-4.0 * std::log(2.0) * angle * angle / 900.0 + noise(random)));
      b.intensities.push_back(std::exp(-4.0 * std::log(2.0) * angle * angle / 400.0 + noise(random)));
    }
    const FitOutcome fit = RunFit(PointsOfProfiles(a, &b, "curves"),
                                  FitSettings{Shape::Elliptical, false, Loss::SoftL1, 400});
    ASSERT_TRUE(fit.errors.empty()) << fit.errors.front();
    alarms += WarnsOfLackOfFit(fit);
  }
  EXPECT_LE(alarms, 1) << "of " << Seeds;
}

// Models that miss the data's shape, each caught by the figure that names it.
TEST(LackOfFit, WarnsOfModelsThatMissTheShape) {
  struct WrongCase {
    ScanCase fit;
    std::string figure;
  };
  const std::vector<WrongCase> cases = {
      {{"a round gaussian for an elliptical diffuser",
        {"elliptical", {20.0, 8.0}, 0.0, {1.0, 2.0, 0.5}},
        ThreeIncidences,
        Shape::Gaussian,
        false},
       "lack of fit: reduced chi-square"},
      {{"abg without the floor the data have",
        {"abg", {0.02, 0.0004, 1.8}, 0.002},
        {{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 80, 80), Steps(0, 345, 23)},
        Shape::Abg,
        false},
       "lack of fit: the median residuals of the polar rows"},
      {{"a gaussian for a flat-topped abg lobe",
        {"abg", {0.02, 0.01, 2.0}, 0.0},
        {{{0, 0}}, Steps(0, 40, 80), Steps(0, 330, 11)},
        Shape::Gaussian,
        false},
       "lack of fit: runs test along polar angle"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fit.name);
    const FitOutcome fit = FitScan(c.fit, ScanNoise{}, 21);
    ASSERT_TRUE(fit.errors.empty()) << fit.errors.front();
    const bool named = std::any_of(fit.warnings.begin(), fit.warnings.end(), [&](const auto& w) {
      return w.rfind(c.figure, 0) == 0;
    });
    EXPECT_TRUE(named) << (fit.warnings.empty() ? "no warning" : fit.warnings.front());
  }
}

// A dense scan (120,000 points, 591 polar rows) of abg with a floor through a
// detector: 3% multiplicative noise, additive noise of half the floor rectified
// at 0 (a reading below 0 reads 0, and is culled), 1% outliers. The rectified
// noise leaves the tail rows a shared bias of a few tenths of a percent, which
// so many points make significant but which is immaterial: the right family
// raises no warning; the family without the floor is still named.
TEST(LackOfFit, JudgesADetectorsScanOnWhatMatters) {
  const ScanLayout dense{{{0, 0}, {10, 0}, {20, 0}}, Steps(0, 80, 196), Steps(0, 358.25, 205)};
  const ScanTruth truth{"abg", {0.02, 0.0004, 1.8}, 0.002};
  const ScanNoise detector{0.03, 0.01, 0.001};
  const ScanCase right{"abg with a floor", truth, dense, Shape::Abg, true};
  const FitOutcome fit = FitScan(right, detector, 1);
  ASSERT_TRUE(fit.errors.empty()) << fit.errors.front();
  EXPECT_TRUE(fit.warnings.empty()) << fit.warnings.front();
  const ScanCase wrong{"abg without the floor", truth, dense, Shape::Abg, false};
  const FitOutcome missing = FitScan(wrong, detector, 1);
  ASSERT_TRUE(missing.errors.empty()) << missing.errors.front();
  const bool named = std::any_of(missing.warnings.begin(), missing.warnings.end(), [](const auto& w) {
    return w.rfind("lack of fit: the median residuals of the polar rows", 0) == 0;
  });
  EXPECT_TRUE(named) << (missing.warnings.empty() ? "no warning" : missing.warnings.front());
}

// A parameter the data do not determine, and a pair they do not tell apart,
// are named; an interval that would reach past the range is cut at it.
TEST(Identifiability, NamesWhatTheDataDoNotDetermine) {
  struct Case {
    std::string name;
    std::vector<double> logErrors;  // of F, peak 1
    double correlation;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"well determined", {0.05, 0.01}, 0.5, {}},
      {"interval past the upper bound", {0.9, 0.01}, 0.5,
       {"parameter F is not determined: its 95% interval reaches past its range"}},
      {"relative error above 100%", {1.2, 0.01}, 0.5,
       {"parameter F is not determined: its 95% interval reaches past its range"}},
      {"a pair correlated beyond 0.99", {0.05, 0.01}, -0.995,
       {"parameters F and peak 1 are correlated -0.9950"}},
  };
  FitProblem problem;
  problem.layout = ParameterLayout{Shape::Gaussian, false, 1};
  problem.bounds = {{0.01, 180.0}, {1e-6, 1e6}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FitResult result;
    result.values = {60.0, 1.0};
    result.logErrors = c.logErrors;
    const double e0 = c.logErrors[0];
    const double e1 = c.logErrors[1];
    result.covariance = {e0 * e0, c.correlation * e0 * e1, c.correlation * e0 * e1, e1 * e1};
    const std::vector<std::string> warnings = IdentifiabilityWarnings(problem, result);
    ASSERT_EQ(warnings.size(), c.warnings.size()) << (warnings.empty() ? "" : warnings.front());
    for (std::size_t w = 0; w < warnings.size(); ++w)
      EXPECT_EQ(warnings[w].rfind(c.warnings[w], 0), 0u) << warnings[w];
    for (int j = 0; j < 2; ++j) {
      const ParameterInterval interval = IntervalOf(problem, result, j);
      EXPECT_GE(interval.low, problem.bounds[j].lower);
      EXPECT_LE(interval.high, problem.bounds[j].upper);
    }
  }
  // A relative error above 100% whose interval stays in a wide range.
  problem.bounds = {{1e-9, 1e9}, {1e-6, 1e6}};
  FitResult wide;
  wide.values = {60.0, 1.0};
  wide.logErrors = {1.5, 0.01};
  wide.covariance = {1.5 * 1.5, 0.0, 0.0, 0.01 * 0.01};
  const std::vector<std::string> warnings = IdentifiabilityWarnings(problem, wide);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "parameter F is not determined: its relative error is 150%, above 100%");
}

// A gaussian of width 60 degrees seen only out to G = 3: over 40 noisy scans,
// every fit stands (a width the data do not bound is a warning, not a failed
// solve), no interval reaches past F's range, most fits are warned of, and the
// intervals hold the truth about as often as they say: those of fits held at
// the end of the range run from the bound the data give (one-sided 95%) to it.
TEST(Identifiability, AWideLobeSeenOnlyNearItsCentreIsNeverConfident) {
  const ScanCase c{"", {"gaussian", {60.0}, 0.0, {1.0}}, {{{0, 0}}, Steps(0, 3, 6), Steps(0, 330, 11)},
                   Shape::Gaussian, false};
  constexpr int Seeds = 40;
  int warned = 0;
  int held = 0;
  int heldAtEnd = 0;
  int atEnd = 0;
  for (int seed = 1; seed <= Seeds; ++seed) {
    SCOPED_TRACE(seed);
    const FitOutcome fit = FitScan(c, ScanNoise{0.05, 0.0}, seed);
    ASSERT_TRUE(fit.errors.empty()) << fit.errors.front();
    const auto warning = std::find_if(fit.warnings.begin(), fit.warnings.end(), [](const auto& w) {
      return w.rfind("parameter F is ", 0) == 0;
    });
    const ParameterInterval interval = IntervalOf(fit.problem, fit.result, 0);
    EXPECT_GE(interval.low, 0.01);
    EXPECT_LE(interval.high, 180.0);
    const bool covers = interval.low <= 60.0 && 60.0 <= interval.high;
    if (fit.result.atBound[0]) {
      ++atEnd;
      EXPECT_EQ(fit.result.values[0], 180.0);
      ASSERT_NE(warning, fit.warnings.end());
      EXPECT_NE(warning->find("ran to the upper end of its range"), std::string::npos) << *warning;
      EXPECT_EQ(interval.high, 180.0);
      heldAtEnd += covers;
    }
    if (warning != fit.warnings.end())
      ++warned;
    else
      held += covers;
  }
  EXPECT_GE(warned, Seeds / 2);
  EXPECT_GE(atEnd, 5);
  EXPECT_GE(heldAtEnd, atEnd * 85 / 100) << "of " << atEnd << " held at the end";
  EXPECT_GE(held, (Seeds - warned) * 8 / 10) << Seeds - warned << " not warned of";
}

// A parameter the data push to an end of its range is held there: the other
// parameters are fitted with it held, and the bound the data give lies on the
// right side of the end, within the range.
TEST(Identifiability, AParameterHeldAtItsEndNamesTheBoundTheDataGive) {
  // A floor the data do not have: the tails of a gaussian 10 degrees wide fall
  // to 3 10^-8 of the peak at 25 degrees, where 5% noise hides a floor below about 10^-9.
  const ScanCase c{"", {"gaussian", {10.0}, 0.0, {3.0, 1.0, 2.0}},
                   {{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 25, 25), Steps(0, 345, 23)},
                   Shape::Gaussian, true};
  const FitOutcome fit = FitScan(c, ScanNoise{0.05, 0.0}, 3);
  ASSERT_TRUE(fit.errors.empty()) << fit.errors.front();
  const int floor = 4;
  ASSERT_TRUE(fit.result.atBound[floor]) << fit.result.values[floor];
  const Bounds range = fit.problem.bounds[floor];
  EXPECT_NEAR(fit.result.values[floor] / range.lower, 1.0, 1e-9);
  const ParameterInterval interval = IntervalOf(fit.problem, fit.result, floor);
  EXPECT_NEAR(interval.low / range.lower, 1.0, 1e-9);
  EXPECT_GT(interval.high, 10.0 * range.lower);
  EXPECT_LT(interval.high, range.upper);
  const bool named = std::any_of(fit.warnings.begin(), fit.warnings.end(), [](const auto& w) {
    return w.rfind("parameter floor is not determined: the fit ran to the lower end", 0) == 0 &&
           w.find("the data give only floor below") != std::string::npos;
  });
  EXPECT_TRUE(named) << (fit.warnings.empty() ? "no warning" : fit.warnings.front());
  // The other parameters stand, and hold their truth.
  const double truth[] = {10.0, 3.0, 1.0, 2.0};
  for (int j = 0; j < 4; ++j) {
    EXPECT_GT(fit.result.logErrors[j], 0.0);
    EXPECT_LE(std::fabs(std::log(fit.result.values[j] / truth[j])), 3.0 * fit.result.logErrors[j])
        << ParameterName(fit.problem.layout, j);
  }
}

}  // namespace
}  // namespace korvalin::fit
