// A count on the command line: whole numbers in any of the ways people write
// them, and nothing else.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "korvalin/cli/CountArgument.h"

namespace korvalin::cli {
namespace {

TEST(CountArgument, ReadsWholeNumbersAndRefusesTheRest) {
  const struct {
    const char* text;
    std::optional<std::uint64_t> count;
  } cases[] = {
      {"1000000", 1000000},
      {"1e6", 1000000},
      {"1E6", 1000000},
      {"1M", 1000000},
      {"2.5k", 2500},
      {"0.5k", 500},
      {"1.5e3", 1500},
      {"3G", 3000000000},
      {"0", 0},
      {"18446744073709551615", UINT64_MAX},
      // Not whole, not a number, signed, or beyond what a count holds.
      {"1.5", std::nullopt},
      {"1e-3", std::nullopt},
      {"1.0001k", std::nullopt},
      {"10x", std::nullopt},
      {"M", std::nullopt},
      {"", std::nullopt},
      {"-5", std::nullopt},
      {"+5", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"18446744073709551616", std::nullopt},
      {"1e400", std::nullopt},
      {"1 000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCount(c.text), c.count) << '"' << c.text << '"';
}

}  // namespace
}  // namespace korvalin::cli
