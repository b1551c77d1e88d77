/*
 * Registers --quiet as a flag that binds no variable; when it is given, its callback calls
 * SetProgressQuiet.
 */
#include "korvalin/cli/QuietFlag.h"

#include <CLI/CLI.hpp>

#include "common/Progress.h"

namespace korvalin::cli {

CLI::Option* AddQuietFlag(CLI::App& command) {
  return command.add_flag_callback(
      "--quiet", [] { SetProgressQuiet(); },
      "no progress on stderr (it shows only on a terminal, after 2 s)");
}

}  // namespace korvalin::cli
