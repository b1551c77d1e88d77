// `korvalin tables`: make, check and show table sets.
#pragma once

#include <CLI/CLI.hpp>

// Registers the subcommand; its exit status is left in `status`.
void AddTablesCommand(CLI::App& app, int& status);
