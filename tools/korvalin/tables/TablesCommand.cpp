#include "tables/TablesCommand.h"

void AddTablesCommand(CLI::App& app, int& status) {
  auto* tables = app.add_subcommand("tables", "Make, check and show scatter table sets");
  tables->callback([&status] { status = 1; });
}
