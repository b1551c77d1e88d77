// `korvalin tables`: make, check and show table sets.
#pragma once

#include "common/CommandLineApp.h"

#include "korvalin/tables/commands/MakeCommand.h"

// Registers the subcommand; its exit status is left in `status`. `make
// --fidelity` measures its set with `measure`.
void AddTablesCommand(CLI::App& app, int& status, korvalin::tables::SetFidelityMeasure measure);
