#include "trace/TraceCommand.h"

void AddTraceCommand(CLI::App& app, int& status) {
  auto* trace = app.add_subcommand("trace", "Trace rays through the scattering library");
  trace->callback([&status] { status = 1; });
}
