#include "common/TableSetRead.h"

#include <filesystem>
#include <system_error>

#include "common/TableSetCheck.h"
#include "common/TableSetFiles.h"

namespace korvalin::trace {
namespace {

// "FILE: ENTRY: message", as `korvalin tables check` words it, less the severity.
std::string DescribeError(const TableDiagnostic& diagnostic) {
  if (diagnostic.entry.empty()) return diagnostic.file + ": " + diagnostic.message;
  return diagnostic.file + ": " + diagnostic.entry + ": " + diagnostic.message;
}

}  // namespace

std::variant<std::vector<ScatterTable>, std::string> ReadTableSet(const std::string& directory) {
  if (auto problem = TableDirectoryTextProblem(directory)) return *std::move(problem);
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error))
    return directory + ": no such table directory";

  TableSetReading reading = ReadTableSetWithDiagnostics(directory);
  if (CountDiagnostics(reading.diagnostics, Severity::Error) == 0) return std::move(reading.tables);
  std::string message = directory + ": the library would not load this table set; " +
                        "`korvalin tables check " + directory + "` finds:";
  for (const TableDiagnostic& diagnostic : reading.diagnostics)
    if (diagnostic.severity == Severity::Error) message += "\n  " + DescribeError(diagnostic);
  return message;
}

}  // namespace korvalin::trace
