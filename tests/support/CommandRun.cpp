/*
 * Runs the built command and captures its exit status, standard output and standard error. Output
 * goes to files in a temporary directory that is removed on return, and the files are read back.
 * RunKorvalin quotes each argument and passes through RunKorvalinShell to RunKorvalinShellThrough
 * with an empty runner, which uses std::system. RunKorvalinMeasuringMemory skips the shell, using
 * fork and execv, so the usage it collects is the command's own. A run that cannot start or does
 * not exit normally throws.
 */
#include "support/CommandRun.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
  // For example, it's becomes 'it'\''s'.
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string FileContent(const std::string& path) {
  // Read in binary so the bytes come back unchanged; a file that cannot be opened yields an empty
  // string.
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
  // The arguments go in unquoted so the caller's shell words keep their meaning; an empty runner
  // only leaves a leading space.
  const std::string command = runner + " " + ShellQuoted(KORVALIN_COMMAND_PATH) + " " + arguments +
                              " >" + ShellQuoted(out) + " 2>" + ShellQuoted(err);
  const int status = std::system(command.c_str());
  // A child killed by a signal throws here, but a shell that cannot find the command still returns
  // its exit status.
  if (status == -1 || !WIFEXITED(status)) throw std::runtime_error("cannot run: " + command);
  return CommandRun{WEXITSTATUS(status), FileContent(out), FileContent(err)};
}

CommandRun RunKorvalin(const std::vector<std::string>& arguments) {
  std::string words;
  for (const std::string& argument : arguments) words += " " + ShellQuoted(argument);
  return RunKorvalinShell(words);
}

CommandRun RunKorvalinMeasuringMemory(const std::vector<std::string>& arguments,
                                      unsigned long long addressSpaceBytes) {
  const TemporaryDirectory outputs;
  const std::string out = outputs.path() + "/out";
  const std::string err = outputs.path() + "/err";
  // The argv pointers point into these strings, so words must stay alive until execv; both are
  // built before fork.
  std::vector<std::string> words = {KORVALIN_COMMAND_PATH};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int outFile = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFile = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit codes 126, 125 and 127 mark redirection, limit or exec failures and reach the caller as
    // an ordinary exit status, not a throw.
    if (outFile < 0 || errFile < 0 || dup2(outFile, 1) < 0 || dup2(errFile, 2) < 0) _exit(126);
    const rlimit limit{static_cast<rlim_t>(addressSpaceBytes), static_cast<rlim_t>(addressSpaceBytes)};
    // A limit of 0 leaves the address space unlimited.
    if (addressSpaceBytes > 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  // wait4 gives the child's own rusage, so the peak is the command's, not the test binary's.
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status))
    throw std::runtime_error("cannot run or did not finish: " + words.front());
  // ru_maxrss is in kilobytes on Linux.
  return CommandRun{WEXITSTATUS(status), FileContent(out), FileContent(err), usage.ru_maxrss};
}

}  // namespace korvalin::testing
