// korvalin: make, check and show scatter table sets, trace the library as a host
// does, time it, and fit a model to measured data.
#include <CLI/CLI.hpp>

#include <new>

#include "KorvalinVersion.h"
#include "storage/DurableFiles.h"
#include "common/ToolLimits.h"
#include "korvalin/bench/BenchCommand.h"
#include "korvalin/cli/CommandLineMistakes.h"
#include "korvalin/cli/OutOfMemory.h"
#include "korvalin/cli/ShownOutput.h"
#include "korvalin/export/ExportCommand.h"
#include "korvalin/fidelity/FidelityCommand.h"
#include "korvalin/fidelity/MadeSetFidelity.h"
#include "korvalin/fit/FitCommand.h"
#include "korvalin/tables/commands/TablesCommand.h"
#include "korvalin/trace/TraceCommand.h"

int main(int argc, char** argv) {
  korvalin::FailWritesBeyondFileSizeLimit();
  korvalin::cli::ShowPrintedText();
  CLI::App app{"Scatter table sets and traces for the Korvalin_48207 scattering library"};
  app.name("korvalin");
  app.set_version_flag("--version", std::string("korvalin ") + korvalin::ProjectVersion);
  app.require_subcommand(1);
  int status = 0;
  AddTablesCommand(app, status, korvalin::fidelity::MadeSetFidelityMeasure());
  korvalin::fidelity::AddFidelityCommand(*app.get_subcommand("tables"), status);
  AddTraceCommand(app, status);
  AddBenchCommand(app, status);
  AddFitCommand(app, status);
  AddExportCommand(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and --version exit with 0; a command line that cannot be parsed is bad input.
    return korvalin::cli::ReportParseError(app, error);
  } catch (const std::bad_alloc&) {
    // Every command runs inside parse: one that runs out of memory ends here, its
    // stack unwound.
    return korvalin::cli::ReportOutOfMemory(app);
  }
  return status;
}
