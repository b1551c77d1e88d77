// The fields of one line of a CSV file, as the CSV readers of `make` see them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvalin::tables {

// The text without leading and trailing blanks (spaces, tabs, carriage returns).
std::string_view Trimmed(std::string_view text);

// The comma-separated fields of a line, trimmed.
std::vector<std::string_view> SplitFields(std::string_view line);

// The number a whole field spells, if it spells a finite one.
std::optional<double> FiniteNumberOf(std::string_view field);

// Problems printed before the rest are only counted.
constexpr std::size_t MaxProblemsReported = 20;

// The problems one per line, the first MaxProblemsReported in full.
std::string JoinedProblems(const std::vector<std::string>& problems);

}  // namespace korvalin::tables
