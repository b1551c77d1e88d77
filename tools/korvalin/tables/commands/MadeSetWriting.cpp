#include "korvalin/tables/commands/MadeSetWriting.h"

#include <cstdio>

#include <fmt/format.h>

#include "common/SetFolderNames.h"
#include "common/SetReplacement.h"
#include "common/ToolLimits.h"

namespace korvalin::tables {

int WriteMadeSet(const std::string& directory, const std::vector<ScatterTable>& tables,
                 const MadeModel& model, bool replace) {
  auto record = RecordOfMake(model);
  if (const auto* message = std::get_if<std::string>(&record)) {
    fmt::print(stderr, "korvalin tables make: {}\n", *message);
    return ExitBadInput;
  }
  SetWritingOptions options;
  options.replace = replace;
  const SetWriting writing = WriteTableSetSafely(
      directory, tables, RecordText(RecordEntries(std::get<SetRecord>(record))), options);
  for (const auto& note : writing.notes) fmt::print(stderr, "note: {}\n", note);
  if (writing.error) {
    fmt::print(stderr, "korvalin tables make: {}\n", *writing.error);
    return ExitBadInput;
  }
  const std::string folder = SetFolderPath(directory);
  fmt::print("wrote {} tables of model {}: {} to {}, and their record {}\n", TableCount, model.name,
             PathInFolder(folder, TableFileName(TableNumberOfRow(0))),
             PathInFolder(folder, TableFileName(TableNumberOfRow(TableCount - 1))),
             RecordFilePath(directory));
  if (writing.replaced) fmt::print("replaced the set that was there: {}\n", *writing.replaced);
  return ExitSuccess;
}

}  // namespace korvalin::tables
