/*
 * Splits a ScatteringData text into tokens on demand. DataTokenReader::Next moves a position
 * through the text, counting newlines as it goes, and yields braces and finite numbers. The first
 * bad token stops the reader for good and leaves a message. CountDataTokens and DataTokens drive
 * the same reader to the end: the first only counts, the second keeps each token.
 */
#include "korvalin/bsdfxml/DataText.h"

#include <charconv>
#include <cmath>

#include <fmt/format.h>

namespace korvalin::bsdfxml {
namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';';
}

// A token as the message shows it: at most 20 characters.
std::string Shown(const std::string& token) {
  return token.size() <= 20 ? token : token.substr(0, 20) + "...";
}

}  // namespace

bool DataTokenReader::Next() {
  const std::string& text = text_;
  while (at_ < text.size() && IsSeparator(text[at_])) {
    if (text[at_] == '\n') ++line_;
    ++at_;
  }
  // Once a message is set, every later call returns false, so a caller's loop stops at the first
  // bad token.
  if (at_ >= text.size() || !error_.empty()) return false;
  const char c = text[at_];
  if (c == '{' || c == '}') {
    current_ = {c == '{' ? DataToken::Open : DataToken::Close, 0.0, line_};
    ++at_;
    return true;
  }
  std::size_t end = at_;
  // A token ends at a separator or at a brace, so "1}" yields the number 1 and then a Close.
  while (end < text.size() && !IsSeparator(text[end]) && text[end] != '{' && text[end] != '}')
    ++end;
  // from_chars does not take a leading '+', which some writers put before numbers; one sign only.
  const bool plus = text[at_] == '+' && at_ + 1 < end && text[at_ + 1] != '-';
  const std::size_t from = plus ? at_ + 1 : at_;
  double value = 0.0;
  const auto result = std::from_chars(text.data() + from, text.data() + end, value);
  // The whole token must parse. "1.5x" stops short of end, "1e999" is out of range, and "inf" or
  // "nan" parse but are not finite.
  if (result.ec != std::errc() || result.ptr != text.data() + end || !std::isfinite(value)) {
    error_ = fmt::format("line {}: \"{}\" is not a number", firstLine_ + line_,
                         Shown(text.substr(at_, end - at_)));
    return false;
  }
  current_ = {DataToken::Number, value, line_};
  at_ = end;
  return true;
}

ToolResult<std::size_t> CountDataTokens(const std::string& text, int firstLine) {
  DataTokenReader reader(text, firstLine);
  std::size_t count = 0;
  while (reader.Next()) ++count;
  if (!reader.Error().empty()) return ToolError{reader.Error()};
  return count;
}

ToolResult<std::vector<DataToken>> DataTokens(const std::string& text, int firstLine) {
  DataTokenReader reader(text, firstLine);
  std::vector<DataToken> tokens;
  while (reader.Next()) tokens.push_back(reader.Current());
  if (!reader.Error().empty()) return ToolError{reader.Error()};
  return tokens;
}

}  // namespace korvalin::bsdfxml
