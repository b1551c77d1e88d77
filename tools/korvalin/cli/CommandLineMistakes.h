// What `korvalin` says when its command line cannot be parsed: one line on
// stderr, after the name of the command that was being read ("korvalin tables
// make: ..."), saying what is wrong and what to do; a misspelt command or
// option gets the nearest name.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace korvalin::cli {

// The candidate nearest to `word` in edits (a letter added, dropped, changed
// or two neighbours swapped), if it is near enough to be a slip of the
// fingers: at most one edit in three letters, and never more than two.
std::optional<std::string> NearestName(const std::string& word,
                                       const std::vector<std::string>& candidates);

// "korvalin", "korvalin tables", "korvalin tables make": the command the
// parser had reached.
std::string ParsedCommandName(const CLI::App& app);

// The one-line message of a command line `command` could not parse, with the
// nearest name for a misspelt command or option; without the command's name.
std::string ParseErrorMessage(const CLI::App& command, const CLI::ParseError& error);

// Prints help or the version as asked, or the one-line message of a command
// line that cannot be parsed; the exit status.
int ReportParseError(CLI::App& app, const CLI::ParseError& error);

}  // namespace korvalin::cli
