#include "korvalin/cli/CountArgument.h"

#include <charconv>
#include <cmath>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace korvalin::cli {
namespace {

// The factor of a count's suffix, or 1 without one.
double SuffixFactor(char suffix) {
  switch (suffix) {
    case 'k': case 'K': return 1e3;
    case 'M': return 1e6;
    case 'G': return 1e9;
  }
  return 0.0;
}

// Counts up to 2^53 are exact in a double; above, the digits are read as integers only.
constexpr double LargestExactCount = 9007199254740992.0;

}  // namespace

std::optional<std::uint64_t> ParseCount(const std::string& text) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return std::nullopt;
  std::uint64_t whole = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), whole);
  if (error == std::errc() && end == text.data() + text.size()) return whole;
  // 1e6, 2.5e5, 1M, 1.5k: a decimal number and a suffix, its value a whole number.
  std::string number = text;
  double factor = 1.0;
  if (const double suffix = SuffixFactor(text.back()); suffix > 0.0) {
    number.pop_back();
    factor = suffix;
  }
  double value = 0.0;
  const auto [last, failed] =
      std::from_chars(number.data(), number.data() + number.size(), value);
  if (number.empty() || failed != std::errc() || last != number.data() + number.size())
    return std::nullopt;
  value *= factor;
  if (!std::isfinite(value) || value < 0.0 || value > LargestExactCount ||
      value != std::floor(value))
    return std::nullopt;
  return static_cast<std::uint64_t>(value);
}

CLI::Validator CountValidator(std::uint64_t lowest, std::uint64_t highest) {
  return CLI::Validator(
      [lowest, highest](std::string& text) -> std::string {
        const auto count = ParseCount(text);
        if (!count)
          return fmt::format("{}: not a whole number (give it as 1000000, 1e6 or 1M)", text);
        if (*count < lowest || *count > highest)
          return fmt::format("Value {} not in range {} to {}", text, lowest, highest);
        text = std::to_string(*count);
        return {};
      },
      "COUNT");
}

}  // namespace korvalin::cli
