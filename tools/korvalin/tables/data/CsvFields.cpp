#include "korvalin/tables/data/CsvFields.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace korvalin::tables {

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto comma = line.find(',', start);
    fields.push_back(Trimmed(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

std::optional<double> FiniteNumberOf(std::string_view field) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::string JoinedProblems(const std::vector<std::string>& problems) {
  std::string message;
  for (std::size_t e = 0; e < problems.size() && e < MaxProblemsReported; ++e)
    message += (e ? "\n" : "") + problems[e];
  if (problems.size() > MaxProblemsReported)
    message += fmt::format("\n... and {} more problems", problems.size() - MaxProblemsReported);
  return message;
}

}  // namespace korvalin::tables
