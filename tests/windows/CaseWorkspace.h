// A temporary folder where the case host runs as the ray tracer would: the
// library beside the table sets it names by relative directory text. The same
// case file runs with the Linux host against Korvalin_48207.so and, under
// Wine, with the Windows host against Korvalin_48207.dll.
#pragma once

#include <string>
#include <vector>

#include "CaseFile.h"
#include "support/TemporaryDirectory.h"
#include "tables/ScatterTable.h"

namespace korvalin::testing {

// Exit status and captured standard output of a shell command.
struct CommandOutput {
  int status;
  std::string output;
};
CommandOutput RunShellCommand(const std::string& command);

// The command that runs a Windows program under Wine, with the tests' own
// prefix and without Wine's diagnostics.
std::string WineCommand();

// The path as a Windows program names it under Wine: drive Z: is the Linux
// root, the separators are backslashes.
std::string WindowsPath(const std::string& linuxPath);

// The text as one word for the shell.
std::string ShellQuote(const std::string& text);

class CaseWorkspace {
 public:
  CaseWorkspace();  // copies both libraries in

  const std::string& path() const { return directory_.path(); }

  // Writes a table set into the folder NAME, for the directory text NAME.
  void WriteTables(const std::string& name, const std::vector<ScatterTable>& tables) const;

  // The file of table N in the set NAME.
  std::string TableFile(const std::string& name, int tableNumber) const;

  // The result lines of the case file run by each host. A host that does not
  // exit with status 0 fails the test, with its messages in the failure.
  std::vector<std::string> RunLinux(const std::vector<CaseCommand>& cases);
  std::vector<std::string> RunWindows(const std::vector<CaseCommand>& cases);

 private:
  std::vector<std::string> Run(const std::string& host, const std::string& library,
                               const std::vector<CaseCommand>& cases);

  TemporaryDirectory directory_;
  int runs_ = 0;
};

}  // namespace korvalin::testing
