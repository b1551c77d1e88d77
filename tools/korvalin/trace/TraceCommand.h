// `korvalin trace`: run the library as the host does and report what it scatters.
#pragma once

#include <CLI/CLI.hpp>

// Registers the subcommand; its exit status is left in `status`.
void AddTraceCommand(CLI::App& app, int& status);
