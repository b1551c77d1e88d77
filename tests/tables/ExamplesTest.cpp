// The worked examples of the README, on the sample files in examples/: each
// makes a sound set that says what its data say.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"
#include "ComparisonOutput.h"

namespace korvalin::testing {
namespace {

// The data of each example differ from their tables by less than this share
// of the peak (measured: 3.2% for the datasheet's digitised curves, 0.4% for
// the goniometer scan).
constexpr double ExampleRmsPercent = 5.0;

struct Example {
  std::string make;
  std::vector<std::string> compare;
};

TEST(Examples, EachMakesASoundSetThatFollowsItsData) {
  const std::string examples = KORVALIN_EXAMPLES_DIR;
  const std::string a = examples + "/datasheet/line-diffuser-a.csv";
  const std::string b = examples + "/datasheet/line-diffuser-b.csv";
  const std::string scan = examples + "/goniometer/scan-0-10-20.csv";
  const std::vector<Example> cases = {
      {fmt::format("--model profile --csv-a '{}' --csv-b '{}' --between elliptical", a, b),
       {fmt::format("--compare '{}'", a), fmt::format("--compare '{}' --cut b", b)}},
      {fmt::format(
           "--model measured --csv '{}' --frame surface --quantity bsdf --extend direction-cosines",
           scan),
       {fmt::format("--compare '{}' --quantity bsdf", scan)}},
  };
  const TemporaryDirectory directory;
  for (const auto& example : cases) {
    SCOPED_TRACE(example.make);
    // Each example replaces the set the one before made.
    const auto make = RunKorvalinShell(
        fmt::format("tables make {} --out '{}' --replace", example.make, directory.path()));
    ASSERT_EQ(make.exitStatus, 0) << make.err;
    const auto check = RunKorvalinShell(fmt::format("tables check '{}'", directory.path()));
    EXPECT_NE(check.out.find("0 errors, 0 warnings"), std::string::npos) << check.out;
    for (const auto& compare : example.compare) {
      const auto show =
          RunKorvalinShell(fmt::format("tables show '{}' {}", directory.path(), compare));
      ASSERT_EQ(show.exitStatus, 0) << show.err;
      const auto percents = PrintedRmsPercents(show.out);
      EXPECT_FALSE(percents.empty()) << show.out;
      for (const double percent : percents) EXPECT_LT(percent, ExampleRmsPercent) << show.out;
    }
  }
}

}  // namespace
}  // namespace korvalin::testing
