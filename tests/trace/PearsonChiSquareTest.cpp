// The chi-square test: its p-value, and the pooling of bins that expect too few rays.
#include "korvalin/trace/PearsonChiSquare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvalin::trace {
namespace {

// With two degrees of freedom the chi-square tail has the closed form exp(-x/2).
TEST(ChiSquare, PValueWithTwoDegreesOfFreedomIsExpOfMinusHalfTheStatistic) {
  for (const double statistic : {0.0, 0.5, 2.0, 9.21, 30.0})
    EXPECT_NEAR(ChiSquarePValue(statistic, 2), std::exp(-statistic / 2.0), 1e-12) << statistic;
}

struct PoolingCase {
  const char* name;
  std::vector<double> observed;
  std::vector<double> expected;
  int degreesOfFreedom;
  int binsPooled;
  double statistic;  // infinite where rays fell where none are expected
};

class Pooling : public ::testing::TestWithParam<PoolingCase> {};

TEST_P(Pooling, KeepsBinsExpectingFiveOrMoreAndPoolsTheRest) {
  const PoolingCase& c = GetParam();
  const ChiSquareResult result = ChiSquareTest(c.observed, c.expected);
  EXPECT_EQ(result.degreesOfFreedom, c.degreesOfFreedom);
  EXPECT_EQ(result.binsPooled, c.binsPooled);
  if (std::isinf(c.statistic)) {
    EXPECT_TRUE(std::isinf(result.statistic));
    EXPECT_EQ(result.pValue, 0.0);
  } else {
    EXPECT_NEAR(result.statistic, c.statistic, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Pooling,
    ::testing::Values(
        // (12-10)^2/10 + (8-10)^2/10
        PoolingCase{"no_pooling", {12, 8}, {10, 10}, 1, 0, 0.8},
        // bins expecting 3 and 4 pool into one expecting 7 with 5 observed: + 4/7
        PoolingCase{"pool_is_a_bin", {12, 8, 2, 3}, {10, 10, 3, 4}, 2, 2, 0.8 + 4.0 / 7.0},
        // a pool expecting 2 joins the smallest bin: (12+3-12)^2/12 + (8-11)^2/11
        PoolingCase{"pool_joins_smallest", {12, 8, 3}, {10, 11, 2}, 1, 1, 9.0 / 12.0 + 9.0 / 11.0},
        // bins expecting nothing and holding nothing are not bins
        PoolingCase{"empty_bins_ignored", {12, 0, 8}, {10, 0, 10}, 1, 0, 0.8},
        // a ray where none is expected fails the test outright
        PoolingCase{"ray_where_none_expected",
                    {12, 8, 1},
                    {10, 10, 0},
                    1,
                    0,
                    std::numeric_limits<double>::infinity()}),
    [](const ::testing::TestParamInfo<PoolingCase>& info) { return info.param.name; });

TEST(ChiSquare, OneBinLeftIsNoTest) {
  const ChiSquareResult result = ChiSquareTest({1, 2, 1}, {1.5, 1.5, 1.0});
  EXPECT_EQ(result.degreesOfFreedom, 0);
  EXPECT_TRUE(std::isnan(result.pValue));
}

}  // namespace
}  // namespace korvalin::trace
