#include "common/TableSetRead.h"

#include <filesystem>
#include <system_error>

#include "common/TableSetCheck.h"
#include "storage/TableSetFiles.h"

namespace korvalin {
namespace {

// "FILE: ENTRY: message", as `korvalin tables check` words it, less the severity.
std::string DescribeError(const TableDiagnostic& diagnostic) {
  if (diagnostic.entry.empty()) return diagnostic.file + ": " + diagnostic.message;
  return diagnostic.file + ": " + diagnostic.entry + ": " + diagnostic.message;
}

}  // namespace

ToolResult<LoadableTableSet> ReadLoadableTableSet(const std::string& directory) {
  if (ToolStatus text = CheckTableDirectoryText(directory); !text) return ToolError{text.error()};
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error))
    return ToolError{directory + ": no such table directory"};

  TableSetReading reading = ReadTableSetWithDiagnostics(directory);
  if (CountDiagnostics(reading.diagnostics, Severity::Error) == 0)
    return LoadableTableSet{std::move(reading.tables), std::move(reading.record)};
  std::string message = directory + ": the library would not load this table set; " +
                        "`korvalin tables check " + directory + "` finds:";
  for (const TableDiagnostic& diagnostic : reading.diagnostics)
    if (diagnostic.severity == Severity::Error) message += "\n  " + DescribeError(diagnostic);
  return ToolError{message};
}

ToolResult<std::vector<ScatterTable>> ReadTableSet(const std::string& directory) {
  ToolResult<LoadableTableSet> set = ReadLoadableTableSet(directory);
  if (!set) return ToolError{set.error()};
  return std::move(set->tables);
}

}  // namespace korvalin
