// `korvalin trace`: run the library as the host does and report what it scatters.
#pragma once

#include "common/CommandLineApp.h"

// Registers the subcommand; its exit status is left in `status`: 0 when every
// incidence fits its tables, 2 when one does not, 1 for input that cannot be used.
void AddTraceCommand(CLI::App& app, int& status);
