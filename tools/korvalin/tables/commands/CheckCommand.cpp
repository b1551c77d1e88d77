/*
 * Implements `tables check`. It reads a set folder along with its diagnostics, counts the errors
 * and warnings, and forms a verdict from the two counts. It then prints either one JSON object, or
 * the set record, each diagnostic, a count line and the closing verdict line. Both modes exit with
 * the verdict's status. The option values live in shared pointers, so the callback that runs after
 * parsing reads what the parser wrote.
 */
#include "korvalin/tables/commands/CheckCommand.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "common/CountedNoun.h"
#include "common/SetFolderArgument.h"
#include "common/ToolLimits.h"
#include "common/TableSetCheck.h"
#include "common/Verdict.h"
#include "korvalin/tables/commands/SetRecordPrinting.h"

namespace korvalin::tables {
namespace {

// "error", "warning" or "note".
const char* SeverityName(Severity severity) {
  switch (severity) {
    case Severity::Error:
      return "error";
    case Severity::Warning:
      return "warning";
    case Severity::Note:
      // Note breaks out to the return after the switch, so any value the switch does not name also
      // prints as "note".
      break;
  }
  return "note";
}

// "error: FILE: ENTRY: message", without the entry when it is empty.
std::string DiagnosticLine(const TableDiagnostic& diagnostic) {
  const char* severity = SeverityName(diagnostic.severity);
  // With an empty entry the line is "error: FILE: message", without an empty field between two
  // colons.
  if (diagnostic.entry.empty())
    return fmt::format("{}: {}: {}", severity, diagnostic.file, diagnostic.message);
  return fmt::format("{}: {}: {}: {}", severity, diagnostic.file, diagnostic.entry,
                     diagnostic.message);
}

// The diagnostics as JSON objects: "severity", "file", "entry" (may be empty), "message".
cli::Json DiagnosticsJson(const std::vector<TableDiagnostic>& diagnostics) {
  cli::Json list = cli::Json::array();
  for (const TableDiagnostic& d : diagnostics)
    list.push_back({{"severity", SeverityName(d.severity)},
                    {"file", d.file},
                    {"entry", d.entry},
                    {"message", d.message}});
  return list;
}

// The set is refused when the library refuses it; a warning names what the
// library accepts but a user should know, and passes.
Verdict CheckVerdictOf(int errors, int warnings) {
  // The label depends only on whether there are warnings; any error adds a Refused outcome, which
  // sets the exit status.
  Verdict verdict(warnings ? "the library loads this set" : "the set is sound");
  if (errors > 0) verdict.Add(Outcome::Refused, "the library refuses this set");
  return verdict;
}

int RunCheck(const std::string& argument, bool json) {
  const ToolResult<std::string> folder = SetFolderArgument(argument);
  // A bad folder argument is reported on stderr, and the command returns before anything is read.
  if (!folder) {
    fmt::print(stderr, "korvalin tables check: {}\n", folder.error());
    return ExitBadInput;
  }
  const std::string& directory = *folder;
  const TableSetReading reading = ReadTableSetWithDiagnostics(directory);
  const int errors = CountDiagnostics(reading.diagnostics, Severity::Error);
  const int warnings = CountDiagnostics(reading.diagnostics, Severity::Warning);
  const Verdict verdict = CheckVerdictOf(errors, warnings);
  if (json) {
    // In JSON mode only this object is printed; "loads" holds only when the library would accept
    // the set, that is, with no errors.
    cli::PrintJson({{"tables", directory},
                    {"record", SetRecordJson(directory, reading.record)},
                    {"diagnostics", DiagnosticsJson(reading.diagnostics)},
                    {"errors", errors},
                    {"warnings", warnings},
                    {"loads", errors == 0},
                    {"exit_status", verdict.exitStatus()},
                    {"passed", verdict.passed()},
                    {"verdict", VerdictJson(verdict)}});
    return verdict.exitStatus();
  }
  PrintSetRecord(directory, reading.record);
  for (const auto& diagnostic : reading.diagnostics) fmt::print("{}\n", DiagnosticLine(diagnostic));
  fmt::print("{}: {}, {}\n", directory, CountOf(errors, "error"), CountOf(warnings, "warning"));
  fmt::print("{}\n", ClosingLine(verdict));
  return verdict.exitStatus();
}

}  // namespace

void AddCheckCommand(CLI::App& tables, int& status) {
  auto* check = tables.add_subcommand("check", "Validate a table set");
  // The shared pointers keep the option storage alive after this function returns: CLI11 writes
  // into it while parsing, and the callback reads it later. `status` is captured by reference, so
  // it must outlive the parse.
  auto directory = std::make_shared<std::string>();
  auto json = std::make_shared<bool>(false);
  check->add_option("DIR,--tables", *directory, "directory that holds QVX/")->required();
  cli::AddJsonFlag(*check, *json);
  check->callback([directory, json, &status] { status = RunCheck(*directory, *json); });
}

}  // namespace korvalin::tables
