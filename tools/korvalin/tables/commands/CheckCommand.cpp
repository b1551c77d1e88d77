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

int RunCheck(const std::string& argument) {
  const ToolResult<std::string> folder = SetFolderArgument(argument);
  if (!folder) {
    fmt::print(stderr, "korvalin tables check: {}\n", folder.error());
    return ExitBadInput;
  }
  const std::string& directory = *folder;
  PrintSetRecord(directory);
  const TableSetReading reading = ReadTableSetWithDiagnostics(directory);
  for (const auto& diagnostic : reading.diagnostics) fmt::print("{}\n", DiagnosticLine(diagnostic));
  const int errors = CountDiagnostics(reading.diagnostics, Severity::Error);
  const int warnings = CountDiagnostics(reading.diagnostics, Severity::Warning);
  fmt::print("{}: {}, {}: {}\n", directory, CountOf(errors, "error"), CountOf(warnings, "warning"),
             errors     ? "the library refuses this set"
             : warnings ? "the library loads this set"
                        : "the set is sound");
  return errors ? ExitBadInput : ExitSuccess;
}

}  // namespace

void AddCheckCommand(CLI::App& tables, int& status) {
  auto* check = tables.add_subcommand("check", "Validate a table set");
  auto directory = std::make_shared<std::string>();
  check->add_option("DIR,--tables", *directory, "directory that holds QVX/")->required();
  check->callback([directory, &status] { status = RunCheck(*directory); });
}

}  // namespace korvalin::tables
