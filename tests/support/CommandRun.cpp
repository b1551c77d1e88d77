#include "support/CommandRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

// Single quotes for the shell, with any single quote closed, escaped and reopened.
std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string FileContent(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream content;
  content << input.rdbuf();
  return content.str();
}

CommandRun RunKorvalinShell(const std::string& arguments) {
  return RunKorvalinShellThrough("", arguments);
}

CommandRun RunKorvalinShellThrough(const std::string& runner, const std::string& arguments) {
  const TemporaryDirectory outputs;
  const std::string out = outputs.path() + "/out";
  const std::string err = outputs.path() + "/err";
  const std::string command = runner + " " + ShellQuoted(KORVALIN_COMMAND_PATH) + " " + arguments +
                              " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err);
  const int status = std::system(command.c_str());
  if (status == -1 || !WIFEXITED(status)) throw std::runtime_error("cannot run: " + command);
  return CommandRun{WEXITSTATUS(status), FileContent(out), FileContent(err)};
}

CommandRun RunKorvalin(const std::vector<std::string>& arguments) {
  std::string words;
  for (const std::string& argument : arguments) words += " " + ShellQuoted(argument);
  return RunKorvalinShell(words);
}

}  // namespace korvalin::testing
