// korvalin: make, check and show scatter table sets, and trace the library as a host does.
#include <CLI/CLI.hpp>

#include "tables/TablesCommand.h"
#include "trace/TraceCommand.h"

int main(int argc, char** argv) {
  CLI::App app{"Scatter table sets and traces for the Korvalin_48207 scattering library"};
  app.require_subcommand(1);
  int status = 0;
  AddTablesCommand(app, status);
  AddTraceCommand(app, status);
  CLI11_PARSE(app, argc, argv);
  return status;
}
