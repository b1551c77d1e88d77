#include "korvalin/cli/CommandLineMistakes.h"

#include <algorithm>
#include <cstdio>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "common/ToolLimits.h"

namespace korvalin::cli {
namespace {

// The most edits a suggestion may be from the word typed.
constexpr std::size_t MostEdits = 2;
// Letters of the word per edit allowed: short words allow one.
constexpr std::size_t LettersPerEdit = 3;

// Optimal string alignment distance: insertions, deletions, substitutions and
// swaps of two neighbouring letters, each one edit (Damerau's measure, no
// substring edited twice).
std::size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t changed = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + changed});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The deepest subcommand the parser had entered.
const CLI::App& ParsedCommand(const CLI::App& app) {
  const auto parsed = app.get_subcommands();
  return parsed.empty() ? app : ParsedCommand(*parsed.back());
}

// The long names of a command's options, with their dashes.
std::vector<std::string> OptionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* option : command.get_options())
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
  return names;
}

// The names of a command's subcommands.
std::vector<std::string> CommandNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::App* sub : command.get_subcommands([](const CLI::App*) { return true; }))
    names.push_back(sub->get_name());
  return names;
}

// "a, b or c".
std::string Alternatives(const std::vector<std::string>& names) {
  if (names.size() < 2) return names.empty() ? std::string() : names[0];
  std::vector<std::string> head(names.begin(), names.end() - 1);
  return fmt::format("{} or {}", fmt::join(head, ", "), names.back());
}

// The message for a word the command does not know: a command, an option or
// an argument too many; nothing when the parser's own words say it better.
std::optional<std::string> UnknownWordMessage(const CLI::App& command) {
  const std::vector<std::string> left = command.remaining();
  const auto isOption = [](const std::string& word) { return word.size() > 1 && word[0] == '-'; };
  const auto word = std::find_if_not(left.begin(), left.end(), isOption);
  const std::vector<std::string> commands = CommandNames(command);
  if (!commands.empty() && word != left.end()) {
    if (const auto nearest = NearestName(*word, commands))
      return fmt::format("{} is not a command; did you mean `{}`?", *word, *nearest);
    return fmt::format("{} is not a command; give {}", *word, Alternatives(commands));
  }
  const auto option = std::find_if(left.begin(), left.end(), isOption);
  if (option != left.end()) {
    // "--fwmh=20" is the option --fwmh.
    const std::string name = option->substr(0, option->find('='));
    if (const auto nearest = NearestName(name, OptionNames(command)))
      return fmt::format("{} is not an option here; did you mean `{}`?", name, *nearest);
    return fmt::format("{} is not an option here; `{} --help` lists them", name,
                       ParsedCommandName(command));
  }
  if (word == left.end()) return std::nullopt;
  return fmt::format("{}: an argument too many; `{} --help` says what it takes", *word,
                     ParsedCommandName(command));
}

// The message for a command that needs a subcommand and was given none.
std::optional<std::string> MissingCommandMessage(const CLI::App& command) {
  const std::vector<std::string> commands = CommandNames(command);
  if (commands.empty() || !command.get_subcommands().empty()) return std::nullopt;
  return fmt::format("give a command: {}", Alternatives(commands));
}

}  // namespace

std::optional<std::string> NearestName(const std::string& word,
                                       const std::vector<std::string>& candidates) {
  std::optional<std::string> nearest;
  std::size_t best = std::min(MostEdits, std::max<std::size_t>(1, word.size() / LettersPerEdit));
  for (const std::string& candidate : candidates) {
    const std::size_t distance = EditDistance(word, candidate);
    if (distance <= best && (!nearest || distance < best)) {
      nearest = candidate;
      best = distance;
    }
  }
  return nearest;
}

std::string ParsedCommandName(const CLI::App& app) {
  std::string name;
  for (const CLI::App* command = &app; command != nullptr; command = command->get_parent())
    name = name.empty() ? command->get_name() : command->get_name() + " " + name;
  return name;
}

std::string ParseErrorMessage(const CLI::App& command, const CLI::ParseError& error) {
  std::optional<std::string> message = UnknownWordMessage(command);
  if (!message && dynamic_cast<const CLI::RequiredError*>(&error) != nullptr)
    message = MissingCommandMessage(command);
  return message.value_or(error.what());
}

int ReportParseError(CLI::App& app, const CLI::ParseError& error) {
  // Help and --version print and exit with 0.
  if (error.get_exit_code() == 0) {
    app.exit(error);
    return ExitSuccess;
  }
  const CLI::App& command = ParsedCommand(app);
  fmt::print(stderr, "{}: {}\n", ParsedCommandName(command), ParseErrorMessage(command, error));
  return ExitBadInput;
}

}  // namespace korvalin::cli
