// The command line on Linux: the process's arguments in /proc/self/cmdline,
// each ended by a NUL.
#include <fstream>
#include <iterator>

#include "storage/CommandLine.h"

namespace korvalin {

std::string ThisProcessCommandLine() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    words.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return WithProgramFileName(JoinedCommandWords(words));
}

}  // namespace korvalin
