#include "korvalin/cli/OutOfMemory.h"

#include <cstdio>
#include <exception>
#include <string>

#include <CLI/CLI.hpp>

#include "common/ToolLimits.h"
#include "korvalin/cli/CommandLineMistakes.h"

namespace korvalin::cli {

int ReportOutOfMemory(const CLI::App& app) {
  // The memory the command held is free again once its stack has unwound, so
  // the name can be built; should even that fail, the line goes without it.
  std::string name = "korvalin";
  try {
    const CLI::App* command = &app;
    while (!command->get_subcommands().empty()) command = command->get_subcommands().front();
    name = ParsedCommandName(*command);
  } catch (const std::exception&) {
  }
  std::fprintf(stderr,
               "%s: out of memory: the input needs more memory than this process may use; free "
               "memory, raise the limit or give a smaller input\n",
               name.c_str());
  return ExitBadInput;
}

}  // namespace korvalin::cli
