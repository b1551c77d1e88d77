#include "korvalin/tables/commands/CheckCommand.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "common/CountedNoun.h"
#include "common/SetFolderArgument.h"
#include "common/ToolLimits.h"
#include "common/TableSetCheck.h"
#include "korvalin/tables/commands/SetRecordPrinting.h"

namespace korvalin::tables {
namespace {

// "error: FILE: ENTRY: message", without the entry when it is empty.
std::string DiagnosticLine(const TableDiagnostic& diagnostic) {
  const char* severity = diagnostic.severity == Severity::Error ? "error" : "warning";
  if (diagnostic.entry.empty())
    return fmt::format("{}: {}: {}", severity, diagnostic.file, diagnostic.message);
  return fmt::format("{}: {}: {}: {}", severity, diagnostic.file, diagnostic.entry,
                     diagnostic.message);
}

// The diagnostics as JSON objects: "severity", "file", "entry" (may be empty), "message".
cli::Json DiagnosticsJson(const std::vector<TableDiagnostic>& diagnostics) {
  cli::Json list = cli::Json::array();
  for (const TableDiagnostic& d : diagnostics)
    list.push_back({{"severity", d.severity == Severity::Error ? "error" : "warning"},
                    {"file", d.file},
                    {"entry", d.entry},
                    {"message", d.message}});
  return list;
}

int RunCheck(const std::string& argument, bool json) {
  const ToolResult<std::string> folder = SetFolderArgument(argument);
  if (!folder) {
    fmt::print(stderr, "korvalin tables check: {}\n", folder.error());
    return ExitBadInput;
  }
  const std::string& directory = *folder;
  const TableSetReading reading = ReadTableSetWithDiagnostics(directory);
  const int errors = CountDiagnostics(reading.diagnostics, Severity::Error);
  const int warnings = CountDiagnostics(reading.diagnostics, Severity::Warning);
  const char* verdict = errors     ? "the library refuses this set"
                        : warnings ? "the library loads this set"
                                   : "the set is sound";
  const int status = errors ? ExitBadInput : ExitSuccess;
  if (json) {
    cli::PrintJson({{"tables", directory},
                    {"record", SetRecordJson(directory)},
                    {"diagnostics", DiagnosticsJson(reading.diagnostics)},
                    {"errors", errors},
                    {"warnings", warnings},
                    {"loads", errors == 0},
                    {"verdict", verdict}});
    return status;
  }
  PrintSetRecord(directory);
  for (const auto& diagnostic : reading.diagnostics) fmt::print("{}\n", DiagnosticLine(diagnostic));
  fmt::print("{}: {}, {}: {}\n", directory, CountOf(errors, "error"), CountOf(warnings, "warning"),
             verdict);
  return status;
}

}  // namespace

void AddCheckCommand(CLI::App& tables, int& status) {
  auto* check = tables.add_subcommand("check", "Validate a table set");
  auto directory = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  check->add_option("DIR,--tables", *directory, "directory that holds QVX/")->required();
  cli::AddJsonFlag(*check, *json);
  check->callback([directory, json, &status] { status = RunCheck(*directory, *json); });
}

}  // namespace korvalin::tables
