/*
 * Builds the recorded command line: a word is put in double quotes only if it is empty or holds a
 * space, tab, newline or quote, and the program keeps just its file name.
 */
#include "storage/CommandLine.h"

namespace korvalin {
namespace {

// The characters that make a word need quotes to read as one word.
constexpr char QuotedCharacters[] = " \t\n\"'";

// WORD as it reads on a command line.
std::string CommandWord(const std::string& word) {
  // An empty word is quoted too, so it still reads as a word: "".
  if (!word.empty() && word.find_first_of(QuotedCharacters) == std::string::npos) return word;
  std::string quoted = "\"";
  for (const char c : word) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  return quoted + "\"";
}

}  // namespace

std::string WithProgramFileName(const std::string& line) {
  const bool quoted = !line.empty() && line[0] == '"';
  const std::size_t end = quoted ? line.find('"', 1) : line.find_first_of(" \t");
  // An opening quote that never closes leaves LINE as it came.
  if (quoted && end == std::string::npos) return line;
  const std::string program = quoted ? line.substr(1, end - 1)
                                     : line.substr(0, end == std::string::npos ? line.size() : end);
  const std::string rest =
      end == std::string::npos ? std::string() : line.substr(quoted ? end + 1 : end);
  const std::size_t folder = program.find_last_of("/\\");
  // For "C:\a b\k.exe" -x, the program is C:\a b\k.exe and the rest is " -x", which gives k.exe
  // -x.
  return CommandWord(folder == std::string::npos ? program : program.substr(folder + 1)) + rest;
}

std::string JoinedCommandWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + CommandWord(word);
  return line;
}

}  // namespace korvalin
