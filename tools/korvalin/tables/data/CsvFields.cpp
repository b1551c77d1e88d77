#include "korvalin/tables/data/CsvFields.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace korvalin::tables {
namespace {

// The three bytes of U+FEFF in UTF-8.
constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";

// The longest field read as a number in a file with decimal commas; longer ones are no number.
constexpr std::size_t LongestNumberField = 64;

// The number from_chars reads from the whole text, if it reads a finite one.
std::optional<double> FiniteNumberOfText(std::string_view text) {
  double value = 0.0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, ByteOrderMark.size()) == ByteOrderMark)
    text.remove_prefix(ByteOrderMark.size());
  return text;
}

CsvDialect DialectOfLine(std::string_view line) {
  return line.find(';') != std::string_view::npos ? SemicolonSeparated : CommaSeparated;
}

const char* DialectDescription(CsvDialect dialect) {
  return dialect.separator == ';' ? "semicolon-separated with decimal commas"
                                  : "comma-separated with decimal points";
}

std::string DialectContradiction(std::string_view line, CsvDialect dialect) {
  const bool semicolons = line.find(';') != std::string_view::npos;
  if (dialect.separator == ',' && semicolons) return "a semicolon";
  if (dialect.separator == ';' && !semicolons) return "no semicolon";
  if (dialect.separator == ';' && line.find('.') != std::string_view::npos)
    return "a decimal point";
  return {};
}

std::vector<std::string_view> SplitFields(std::string_view line, CsvDialect dialect) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const auto separator = line.find(dialect.separator, start);
    fields.push_back(Trimmed(line.substr(start, separator - start)));
    if (separator == std::string_view::npos) return fields;
    start = separator + 1;
  }
}

std::optional<double> FiniteNumberOf(std::string_view field, CsvDialect dialect) {
  if (dialect.decimal == '.') return FiniteNumberOfText(field);
  if (field.size() > LongestNumberField || field.find('.') != std::string_view::npos)
    return std::nullopt;
  char text[LongestNumberField] = {};
  for (std::size_t i = 0; i < field.size(); ++i)
    text[i] = field[i] == dialect.decimal ? '.' : field[i];
  return FiniteNumberOfText(std::string_view(text, field.size()));
}

bool CsvLines::Next() {
  while (std::getline(input_, line_)) {
    ++number_;
    text_ = line_;
    if (number_ == 1) text_ = WithoutByteOrderMark(text_);
    if (Trimmed(text_).empty()) continue;
    if (dialectLine_ == 0) {
      dialect_ = DialectOfLine(text_);
      dialectLine_ = number_;
    }
    return true;
  }
  return false;
}

std::string CsvLines::Contradiction() const {
  const std::string found = DialectContradiction(text_, dialect_);
  if (found.empty()) return {};
  return fmt::format("{}, but the file is {} (as its line {} shows)", found,
                     DialectDescription(dialect_), dialectLine_);
}

std::optional<std::string> DialectNote(const std::string& name, const CsvLines& lines) {
  if (lines.Dialect().separator != ';') return std::nullopt;
  return fmt::format("{} is {} (told from its line {}); read as such", name,
                     DialectDescription(lines.Dialect()), lines.DialectLine());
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
