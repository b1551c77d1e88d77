/*
 * Sets up a temporary folder holding copies of the Windows DLL and the Linux shared library,
 * writes table sets into it, and runs a case host there through the shell. Run writes the commands
 * to a numbered case file, starts the host with the folder as its current directory, sends its
 * standard error to a numbered messages file and returns the lines of the numbered results file.
 * The run counter gives every run its own three files, so several runs in one workspace never
 * overwrite each other. A host that exits non-zero is recorded as a test failure, not thrown.
 */
#include "CaseWorkspace.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "support/LibraryInstance.h"
#include "support/TestTableSets.h"
#include "storage/TableSetFiles.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

// File names of the libraries in the workspace: a bare name for LoadLibrary,
// which also searches the current folder, and a path for dlopen, which does not.
const std::string WindowsLibraryName = std::string(ModuleName) + ".dll";
const std::string LinuxLibraryName = "./" + std::string(ModuleName) + ".so";

// A file that cannot be opened yields an empty vector, because the first getline fails at once.
std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// Yields an empty string when the file cannot be read, so a missing messages file adds nothing to
// a failure message.
std::string ReadWholeFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

// Captures standard output only; standard error goes wherever the command sends it. Status is -1
// when popen fails or the child did not exit normally.
CommandOutput RunShellCommand(const std::string& command) {
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return CommandOutput{-1, "popen failed: " + command};
  std::string output;
  char buffer[4096];
  // Loops until fread returns 0, which covers both end of file and a read error.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    output.append(buffer, n);
  const int status = pclose(pipe);
  return CommandOutput{WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Inside single quotes the shell takes every character literally, so each embedded quote becomes
// '\'': close, escaped quote, reopen. For example it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Expects an absolute path, whose leading slash becomes the backslash after the drive:
// /tmp/w/short becomes Z:\tmp\w\short.
std::string WindowsPath(const std::string& linuxPath) {
  std::string path = "Z:" + linuxPath;
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// The assignments before the program apply to that one command only; the empty override value
// keeps Wine from loading those two DLLs.
std::string WineCommand() {
  return "WINEPREFIX=" + ShellQuote(KORVALIN_WINE_PREFIX) +
         " WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml=' " + ShellQuote(KORVALIN_WINE);
}

// copy_file with default options throws if a source is missing or the destination already exists,
// so construction fails rather than running with a missing library.
CaseWorkspace::CaseWorkspace() {
  fs::copy_file(KORVALIN_WINDOWS_DLL, fs::path(path()) / WindowsLibraryName);
  fs::copy_file(BuiltModulePath(), fs::path(path()) / LinuxLibraryName);
}

void CaseWorkspace::WriteTables(const std::string& name,
                                const std::vector<ScatterTable>& tables) const {
  WriteTableSet((fs::path(path()) / name).string(), tables);
}

std::string CaseWorkspace::TableFile(const std::string& name, int tableNumber) const {
  // Dereferences the optional unchecked, so tableNumber must be one that TableFilePath accepts.
  return *TableFilePath((fs::path(path()) / name).string(), tableNumber);
}

std::vector<std::string> CaseWorkspace::RunLinux(const std::vector<CaseCommand>& cases) {
  return Run(ShellQuote(KORVALIN_LINUX_CASE_HOST), LinuxLibraryName, cases);
}

std::vector<std::string> CaseWorkspace::RunWindows(const std::vector<CaseCommand>& cases) {
  return Run(WineCommand() + " " + ShellQuote(KORVALIN_WINDOWS_CASE_HOST), WindowsLibraryName,
             cases);
}

std::vector<std::string> CaseWorkspace::Run(const std::string& host, const std::string& library,
                                            const std::vector<CaseCommand>& cases) {
  // Pre-increment makes the first run's files run1-cases.txt, run1-results.txt and
  // run1-messages.txt.
  const std::string run = "run" + std::to_string(++runs_);
  const std::string casesPath = (fs::path(path()) / (run + "-cases.txt")).string();
  const std::string resultsPath = (fs::path(path()) / (run + "-results.txt")).string();
  const std::string logPath = (fs::path(path()) / (run + "-messages.txt")).string();
  {
    std::ofstream file(casesPath);
    for (const CaseCommand& command : cases) file << FormatCaseLine(command) << "\n";
  }
  // The case and results names are relative because of the cd; the log path is absolute. The host
  // text arrives already quoted, or as the whole Wine command line.
  const std::string command = "cd " + ShellQuote(path()) + " && " + host + " " + library + " " +
                              ShellQuote(run + "-cases.txt") + " " +
                              ShellQuote(run + "-results.txt") + " 2>" + ShellQuote(logPath);
  const CommandOutput output = RunShellCommand(command);
  // EXPECT rather than ASSERT: a failed run still returns whatever results exist, possibly none,
  // so the caller's own checks report too.
  EXPECT_EQ(output.status, 0) << command << "\n" << output.output << ReadWholeFile(logPath);
  return ReadLines(resultsPath);
}

}  // namespace korvalin::testing
