/*
 * Reads and writes the one-command-per-line text of a case file. ParseCaseLine strips a trailing
 * carriage return, keeps the rest of a "directory " line verbatim, splits any other line at
 * whitespace and dispatches on its first word. Blank lines and lines starting with '#' give a
 * result with neither a command nor an error. Scatter values are written as the 16 hex digits of a
 * double's bit pattern, so DoubleToBits and DoubleFromBits round-trip every double exactly, signed
 * zero included. FormatCaseLine writes each command in the form that ParseCaseLine reads back.
 */
#include "CaseFile.h"

#include <cstdint>
#include <cstring>
#include <sstream>
#include <vector>

namespace korvalin {
namespace {

constexpr int BitsDigits = 16;
constexpr int ScatterValueCount = 8;
constexpr int LargestParameter = 255;

// Value 0 to 15 of one hex digit, or -1.
int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The words of a line, split at spaces.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream stream(line);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// A whole decimal number from 0 to 255, or nothing.
std::optional<int> ParseParameterNumber(const std::string& text) {
  // At most three digits, so the value cannot overflow: "0255" is refused by its length although
  // its value is in range, and "256" is refused by the bound below.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > LargestParameter) return std::nullopt;
  return value;
}

ParsedCaseLine Error(const std::string& message) { return ParsedCaseLine{std::nullopt, message}; }
ParsedCaseLine Command(CaseCommand command) {
  return ParsedCaseLine{std::move(command), std::nullopt};
}

ParsedCaseLine ParseScatter(const std::vector<std::string>& words) {
  // The keyword plus eight values; the message counts only the values that came after the keyword.
  if (words.size() != ScatterValueCount + 1)
    return Error("scatter takes 8 values (seed, transmission, l, m, n, nl, nm, nn), got " +
                 std::to_string(words.size() - 1));
  double values[ScatterValueCount];
  for (int i = 0; i < ScatterValueCount; ++i) {
    const auto value = DoubleFromBits(words[i + 1]);
    if (!value) return Error("'" + words[i + 1] + "' is not 16 hex digits of a double");
    values[i] = *value;
  }
  return Command(ScatterCommand{values[0], values[1], values[2], values[3], values[4], values[5],
                                values[6], values[7]});
}

ParsedCaseLine ParseCaption(const std::vector<std::string>& words) {
  const auto parameter = words.size() == 2 ? ParseParameterNumber(words[1]) : std::nullopt;
  if (!parameter) return Error("caption takes one parameter number from 0 to 255");
  return Command(CaptionCommand{*parameter});
}

// The line without the carriage return a Windows editor may leave at its end.
std::string WithoutCarriageReturn(const std::string& line) {
  if (!line.empty() && line.back() == '\r') return line.substr(0, line.size() - 1);
  return line;
}

}  // namespace

std::string DoubleToBits(double value) {
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  std::string text(BitsDigits, '0');
  // Fills the text from the last character back, taking the lowest nibble at each step: 1.0, whose
  // bits are 0x3FF0000000000000, becomes "3ff0000000000000".
  for (int i = BitsDigits - 1; i >= 0; --i, bits >>= 4) text[i] = "0123456789abcdef"[bits & 0xF];
  return text;
}

std::optional<double> DoubleFromBits(const std::string& text) {
  if (text.size() != BitsDigits) return std::nullopt;
  std::uint64_t bits = 0;
  // Accepts hex digits in either case; the first digit becomes the highest nibble, the reverse of
  // DoubleToBits.
  for (char c : text) {
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    bits = (bits << 4) | static_cast<std::uint64_t>(digit);
  }
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

ParsedCaseLine ParseCaseLine(const std::string& rawLine) {
  const std::string line = WithoutCarriageReturn(rawLine);
  // Matched before the split so the folder text keeps its inner and trailing spaces, which
  // splitting at spaces would lose.
  const std::string directoryKeyword = "directory ";
  if (line.compare(0, directoryKeyword.size(), directoryKeyword) == 0)
    return Command(DirectoryCommand{line.substr(directoryKeyword.size())});
  const std::vector<std::string> words = SplitWords(line);
  // words[0] is never empty, because the stream yields only non-empty words.
  if (words.empty() || words[0][0] == '#') return ParsedCaseLine{};
  const std::string& keyword = words[0];
  // Only the bare word with no following space reaches here. FormatCaseLine writes an empty folder
  // as "directory ", which the prefix branch above reads back as the same empty text.
  if (keyword == "directory" && words.size() == 1) return Command(DirectoryCommand{""});
  if (keyword == "directory-unterminated" && words.size() == 1)
    return Command(UnterminatedDirectoryCommand{});
  if (keyword == "scatter") return ParseScatter(words);
  if (keyword == "caption") return ParseCaption(words);
  if (keyword == "hook" && words.size() == 1) return Command(HookCommand{});
  return Error("unknown command '" + keyword + "'");
}

std::string FormatCaseLine(const CaseCommand& command) {
  if (const auto* directory = std::get_if<DirectoryCommand>(&command))
    return "directory " + directory->text;
  if (std::holds_alternative<UnterminatedDirectoryCommand>(command))
    return "directory-unterminated";
  if (const auto* caption = std::get_if<CaptionCommand>(&command))
    return "caption " + std::to_string(caption->parameter);
  if (std::holds_alternative<HookCommand>(command)) return "hook";
  // Every other kind has returned above. The values go out in the order that ParseScatter assigns
  // them.
  const auto& s = std::get<ScatterCommand>(command);
  std::string line = "scatter";
  for (double value : {s.seed, s.transmission, s.l, s.m, s.n, s.nl, s.nm, s.nn})
    line += " " + DoubleToBits(value);
  return line;
}

}  // namespace korvalin
