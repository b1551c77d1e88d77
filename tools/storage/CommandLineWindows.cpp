// The command line on Windows: the text the program was started with, in the
// ANSI code page like its arguments.
#include <windows.h>

#include "storage/CommandLine.h"

namespace korvalin {

std::string ThisProcessCommandLine() {
  const char* line = GetCommandLineA();
  return line == nullptr ? std::string() : WithProgramFileName(line);
}

}  // namespace korvalin
