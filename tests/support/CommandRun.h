// Running the built `korvalin` command as a user does, with its exit status
// and output captured.
#pragma once

#include <string>
#include <vector>

namespace korvalin::testing {

struct CommandRun {
  int exitStatus;
  std::string out;
  std::string err;
  long peakKilobytes = 0;  // the peak resident memory of the command, where it was measured

  // Standard output followed by standard error.
  std::string Output() const { return out + err; }
};

// Runs `korvalin ARGUMENTS`, the arguments written as shell words, and waits for it.
CommandRun RunKorvalinShell(const std::string& arguments);

// Runs `RUNNER korvalin ARGUMENTS`: korvalin started by another command, such
// as one that changes the user it runs as.
CommandRun RunKorvalinShellThrough(const std::string& runner, const std::string& arguments);

// Runs `korvalin` with each argument quoted for the shell, and waits for it.
CommandRun RunKorvalin(const std::vector<std::string>& arguments);

// Runs `korvalin` with the arguments as they are (no shell between) and
// measures its peak resident memory, that of the process itself; with
// `addressSpaceBytes` above 0, the process may map no more than that
// (RLIMIT_AS), so that it runs out of memory there.
CommandRun RunKorvalinMeasuringMemory(const std::vector<std::string>& arguments,
                                      unsigned long long addressSpaceBytes = 0);

// The whole content of a file.
std::string FileContent(const std::string& path);

}  // namespace korvalin::testing
