// `korvalin bench`: the library's speed on the host's mix of incidences.
#pragma once

#include "common/CommandLineApp.h"

// Registers the subcommand; its exit status is left in `status`: 0 when timed,
// 1 for a library, table set or folder that cannot be used.
void AddBenchCommand(CLI::App& app, int& status);
