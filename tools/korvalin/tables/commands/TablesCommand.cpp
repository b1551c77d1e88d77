#include "korvalin/tables/commands/TablesCommand.h"

#include "korvalin/tables/commands/CheckCommand.h"
#include "korvalin/tables/commands/MakeCommand.h"
#include "korvalin/tables/commands/ShowCommand.h"

void AddTablesCommand(CLI::App& app, int& status) {
  auto* tables = app.add_subcommand("tables", "Make, check and show scatter table sets");
  tables->require_subcommand(1);
  korvalin::tables::AddMakeCommand(*tables, status);
  korvalin::tables::AddCheckCommand(*tables, status);
  korvalin::tables::AddShowCommand(*tables, status);
}
