// The fit recovers the parameters of noisy synthetic scans of known models,
// and its stated 95% intervals hold the truth about 95% of the time.
#include <gtest/gtest.h>

#include <cmath>

#include <fmt/format.h>

#include "SyntheticScan.h"
#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {
namespace {

using testing::ScanLayout;
using testing::ScanNoise;
using testing::ScanTruth;
using testing::Steps;

// The half width of a 95% interval, in standard errors.
constexpr double Interval95 = 1.96;

struct RecoveryCase {
  std::string name;
  ScanTruth truth;
  ScanLayout layout;
  Shape shape;
};

const std::vector<RecoveryCase>& Cases() {
  static const std::vector<RecoveryCase> cases = {
      {"abg",
       {"abg", {0.02, 0.0004, 1.8}, 0.002},
       {{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 60, 30), Steps(0, 345, 23)},
       Shape::Abg},
      {"elliptical",
       {"elliptical", {18.7, 5.3}, 1e-4, {1.0, 2.0, 0.5}},
       {{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 30, 30), Steps(0, 345, 23)},
       Shape::Elliptical},
      {"gaussian with a floor",
       {"gaussian", {10.0}, 0.01, {3.0, 1.0, 2.0}},
       {{{0, 0}, {10, 0}, {20, 30}}, Steps(0, 40, 20), Steps(0, 345, 23)},
       Shape::Gaussian},
  };
  return cases;
}

// The true parameters in the fit's order: the shape's, the peaks, the floor.
std::vector<double> TrueParameters(const ScanTruth& truth) {
  std::vector<double> values = truth.shape;
  values.insert(values.end(), truth.peaks.begin(), truth.peaks.end());
  if (truth.floor > 0.0) values.push_back(truth.floor);
  return values;
}

FitOutcome FitScan(const RecoveryCase& c, const ScanNoise& noise, std::uint64_t seed,
                   Loss loss = Loss::SoftL1) {
  const auto scan = testing::SyntheticScan(c.truth, c.layout, noise, seed);
  const FitData data =
      PointsOfScan(scan, tables::DataFrame::Ray, tables::Quantity::Intensity, "scan.csv");
  return RunFit(data, FitSettings{c.shape, c.truth.floor > 0.0, loss, 400});
}

// Each parameter lies within three standard errors of the truth, and the
// outliers cost the robust fit little: its errors stay within a quarter of
// those of the same scan without outliers (a plain fit's grow fourfold).
TEST(FitRecovery, RecoversKnownParametersDespiteOutliers) {
  const ScanNoise withOutliers;
  const ScanNoise clean{withOutliers.multiplicative, 0.0};
  for (const auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    const FitOutcome fit = FitScan(c, withOutliers, 7);
    const FitOutcome reference = FitScan(c, clean, 7);
    ASSERT_TRUE(fit.errors.empty()) << fit.errors.front();
    ASSERT_TRUE(reference.errors.empty()) << reference.errors.front();
    const std::vector<double> truth = TrueParameters(c.truth);
    for (std::size_t j = 0; j < truth.size(); ++j) {
      const std::string name = ParameterName(fit.problem.layout, static_cast<int>(j));
      EXPECT_LE(std::fabs(fit.result.values[j] - truth[j]), 3.0 * fit.result.errors[j]) << name;
      EXPECT_LE(fit.result.errors[j], 1.25 * reference.result.errors[j]) << name;
      EXPECT_GT(fit.result.errors[j], 0.0) << name;
    }
  }
}

// Over 200 scans of fixed seeds, each parameter's 95% interval holds the
// truth in 88% to 99% of them (a binomial count of 200 at 95% lies there with
// near certainty), under either robust loss.
TEST(FitRecovery, IntervalsHoldTheTruthNinetyFivePercentOfTheTime) {
  constexpr int Seeds = 200;
  const ScanNoise noise;
  for (const Loss loss : {Loss::SoftL1, Loss::Cauchy})
    for (const auto& c : Cases()) {
      SCOPED_TRACE(c.name + ", loss " + LossName(loss));
      const std::vector<double> truth = TrueParameters(c.truth);
      std::vector<int> held(truth.size(), 0);
      for (int seed = 1; seed <= Seeds; ++seed) {
        const FitOutcome fit = FitScan(c, noise, 1000 + seed, loss);
        ASSERT_TRUE(fit.errors.empty()) << "seed " << seed << ": " << fit.errors.front();
        for (std::size_t j = 0; j < truth.size(); ++j)
          held[j] +=
              std::fabs(fit.result.values[j] - truth[j]) <= Interval95 * fit.result.errors[j];
      }
      for (std::size_t j = 0; j < truth.size(); ++j) {
        const double coverage = static_cast<double>(held[j]) / Seeds;
        EXPECT_GE(coverage, 0.88) << ParameterName(ParameterLayout{c.shape, c.truth.floor > 0.0, 3},
                                                   j);
        EXPECT_LE(coverage, 0.99) << ParameterName(ParameterLayout{c.shape, c.truth.floor > 0.0, 3},
                                                   j);
      }
    }
}

// The coverage study of docs/fit.md: 400 scans of abg with a floor through a
// detector whose noise is not the same everywhere: 2% multiplicative noise,
// additive noise of half the floor rectified at 0 (in the tails, where the
// values are a few times the floor, it is several times the multiplicative),
// and 1% outliers. Each parameter's 95% interval holds the truth in 93% to 97%
// of them (a binomial count of 400 at 95% lies there within 1.8 of its standard
// deviations; the seeds are fixed).
TEST(FitRecovery, IntervalsHoldTheTruthUnderADetectorsNoise) {
  constexpr int Seeds = 400;
  const RecoveryCase c{"abg through a detector",
                       {"abg", {0.02, 0.0004, 1.8}, 0.002},
                       {{{0, 0}, {10, 0}, {20, 0}}, Steps(0, 60, 30), Steps(0, 345, 23)},
                       Shape::Abg};
  const ScanNoise detector{0.02, 0.01, 0.001};
  const std::vector<double> truth = TrueParameters(c.truth);
  std::vector<int> held(truth.size(), 0);
  for (int seed = 1; seed <= Seeds; ++seed) {
    const FitOutcome fit = FitScan(c, detector, seed);
    ASSERT_TRUE(fit.errors.empty()) << "seed " << seed << ": " << fit.errors.front();
    for (std::size_t j = 0; j < truth.size(); ++j)
      held[j] += std::fabs(std::log(fit.result.values[j] / truth[j])) <=
                 Interval95 * fit.result.logErrors[j];
  }
  for (std::size_t j = 0; j < truth.size(); ++j) {
    const double coverage = static_cast<double>(held[j]) / Seeds;
    const std::string name = ParameterName(ParameterLayout{c.shape, true, 3}, static_cast<int>(j));
    EXPECT_GE(coverage, 0.93) << name;
    EXPECT_LE(coverage, 0.97) << name;
  }
}

}  // namespace
}  // namespace korvalin::fit
