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

// The set of a snapshot if the library loads it, or every error that makes it refuse the set.
ToolResult<LoadableTableSet> LoadableSetOf(const std::string& directory, TableSetReading reading) {
  if (CountDiagnostics(reading.diagnostics, Severity::Error) == 0)
    return LoadableTableSet{std::move(reading.tables), std::move(reading.record)};
  std::string message = directory + ": the library would not load this table set; " +
                        "`korvalin tables check " + directory + "` finds:";
  for (const TableDiagnostic& diagnostic : reading.diagnostics)
    if (diagnostic.severity == Severity::Error) message += "\n  " + DescribeError(diagnostic);
  return ToolError{message};
}

// Whether DIRECTORY can be handed to the library and is a folder, or why not.
ToolStatus CheckSetDirectory(const std::string& directory) {
  if (ToolStatus text = CheckTableDirectoryText(directory); !text) return text;
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error))
    return ToolError{directory + ": no such table directory"};
  return Done{};
}

}  // namespace

ToolResult<LoadableTableSet> ReadLoadableTableSet(const std::string& directory) {
  if (ToolStatus checked = CheckSetDirectory(directory); !checked) return ToolError{checked.error()};
  return LoadableSetOf(directory, ReadTableSetWithDiagnostics(directory));
}

ToolResult<LoadableTableSet> ReadTableSetAround(const std::string& directory,
                                                const std::function<void()>& load) {
  if (ToolStatus checked = CheckSetDirectory(directory); !checked) return ToolError{checked.error()};
  const ToolResult<SetSnapshot> snapshot = ReadSetSnapshotAround(directory, load);
  if (!snapshot) return ToolError{snapshot.error()};
  return LoadableSetOf(directory, DiagnoseSetSnapshot(*snapshot));
}

ToolResult<std::vector<ScatterTable>> ReadTableSet(const std::string& directory) {
  ToolResult<LoadableTableSet> set = ReadLoadableTableSet(directory);
  if (!set) return ToolError{set.error()};
  return std::move(set->tables);
}

}  // namespace korvalin
