// Running the built `korvalin` command as a user does, with its exit status
// and output captured.
#pragma once

#include <string>

namespace korvalin::testing {

struct ToolRun {
  int exitStatus;
  std::string out;
  std::string err;
};

// Runs `korvalin ARGUMENTS` (arguments as shell words) and waits for it.
ToolRun RunKorvalin(const std::string& arguments);

// The whole content of a file.
std::string FileContent(const std::string& path);

}  // namespace korvalin::testing
