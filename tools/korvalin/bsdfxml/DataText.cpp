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

ToolResult<std::vector<DataToken>> DataTokens(const std::string& text, int firstLine) {
  std::vector<DataToken> tokens;
  int line = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '\n') ++line;
    if (IsSeparator(c)) {
      ++at;
      continue;
    }
    if (c == '{' || c == '}') {
      tokens.push_back({c == '{' ? DataToken::Open : DataToken::Close, 0.0, line});
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && !IsSeparator(text[end]) && text[end] != '{' && text[end] != '}')
      ++end;
    // from_chars does not take a leading '+', which some writers put before numbers; one sign only.
    const bool plus = text[at] == '+' && at + 1 < end && text[at + 1] != '-';
    const std::size_t from = plus ? at + 1 : at;
    double value = 0.0;
    const auto result = std::from_chars(text.data() + from, text.data() + end, value);
    if (result.ec != std::errc() || result.ptr != text.data() + end || !std::isfinite(value))
      return ToolError{fmt::format("line {}: \"{}\" is not a number", firstLine + line,
                                   Shown(text.substr(at, end - at)))};
    tokens.push_back({DataToken::Number, value, line});
    at = end;
  }
  return tokens;
}

}  // namespace korvalin::bsdfxml
