#include "storage/CommandLine.h"

namespace korvalin {
namespace {

// The characters that make a word need quotes to read as one word.
constexpr char QuotedCharacters[] = " \t\n\"'";

// WORD as it reads on a command line.
std::string CommandWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(QuotedCharacters) == std::string::npos) return word;
  std::string quoted = "\"";
  for (const char c : word) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string JoinedCommandWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + CommandWord(word);
  return line;
}

}  // namespace korvalin
