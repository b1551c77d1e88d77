/*
 * Runs the built command through the shell, sends its standard output and standard error into
 * files in a temporary directory, and reads both back once it has exited.
 */
#include "ToolRun.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/TemporaryDirectory.h"

namespace korvalin::testing {

std::string FileContent(const std::string& path) {
  std::ifstream input(path, std::ios::binary);
  std::ostringstream content;
  content << input.rdbuf();
  return content.str();
}

ToolRun RunKorvalin(const std::string& arguments) {
  // The directory lasts until both files have been read in the return statement.
  const TemporaryDirectory outputs;
  const std::string out = outputs.path() + "/out";
  const std::string err = outputs.path() + "/err";
  const std::string command = std::string("'") + KORVALIN_COMMAND_PATH + "' " + arguments + " >'" +
                              out + "' 2>'" + err + "'";
  const int status = std::system(command.c_str());
  // A failed launch, or a child that did not exit normally, such as one killed by a signal, throws
  // instead of returning a meaningless status.
  if (status == -1 || !WIFEXITED(status)) throw std::runtime_error("cannot run: " + command);
  return ToolRun{WEXITSTATUS(status), FileContent(out), FileContent(err)};
}

}  // namespace korvalin::testing
