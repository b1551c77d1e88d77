/*
 * Registers a tables subcommand holding the make, check and show commands, each given the shared
 * status.
 */
#include "korvalin/tables/TablesCommand.h"

#include "korvalin/tables/CheckCommand.h"
#include "korvalin/tables/MakeCommand.h"
#include "korvalin/tables/ShowCommand.h"

void AddTablesCommand(CLI::App& app, int& status) {
  auto* tables = app.add_subcommand("tables", "Make, check and show scatter table sets");
  // Exactly one of them must be chosen.
  tables->require_subcommand(1);
  korvalin::tables::AddMakeCommand(*tables, status);
  korvalin::tables::AddCheckCommand(*tables, status);
  korvalin::tables::AddShowCommand(*tables, status);
}
