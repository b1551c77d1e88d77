// A count on the command line (`--rays`), given as 1000000, 1e6 or 1M: a
// whole number, in decimal or scientific notation, or with a suffix k (10^3),
// M (10^6) or G (10^9).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace CLI {
class Validator;
}  // namespace CLI

namespace korvalin::cli {

// The whole number the text gives, or nothing where it gives none (a
// fraction, a sign, garbage, or a number beyond 2^64 - 1).
std::optional<std::uint64_t> ParseCount(const std::string& text);

// A validator that reads a count from `lowest` to `highest` and hands the
// option its decimal digits; its message names the text and the range.
CLI::Validator CountValidator(std::uint64_t lowest, std::uint64_t highest);

}  // namespace korvalin::cli
