/*
 * Adds `tables` to the application with its make, check and show subcommands, all of which leave
 * their exit status in the same `status`.
 */
#include "korvalin/tables/commands/TablesCommand.h"

#include <utility>

#include <CLI/CLI.hpp>

#include "korvalin/tables/commands/CheckCommand.h"
#include "korvalin/tables/commands/MakeCommand.h"
#include "korvalin/tables/commands/ShowCommand.h"

void AddTablesCommand(CLI::App& app, int& status, korvalin::tables::SetFidelityMeasure measure) {
  auto* tables = app.add_subcommand("tables", "Make, check and show scatter table sets");
  // CLI11 then requires exactly one of make, check or show to be given.
  tables->require_subcommand(1);
  // Only make takes the fidelity measure, so it is moved there.
  korvalin::tables::AddMakeCommand(*tables, status, std::move(measure));
  korvalin::tables::AddCheckCommand(*tables, status);
  korvalin::tables::AddShowCommand(*tables, status);
}
