#include "korvalin/tables/commands/MadeSetWriting.h"

#include <cstdio>

#include <fmt/format.h>

#include "storage/SetFolderNames.h"
#include "storage/SetReplacement.h"
#include "common/ToolLimits.h"

namespace korvalin::tables {

int WriteMadeSet(const std::string& directory, const std::vector<ScatterTable>& tables,
                 const MadeModel& model, bool replace, cli::Json* json) {
  const ToolResult<SetRecord> record = RecordOfMake(model);
  if (!record) {
    fmt::print(stderr, "korvalin tables make: {}\n", record.error());
    return ExitBadInput;
  }
  SetWritingOptions options;
  options.replace = replace;
  const SetWriting writing =
      WriteTableSetSafely(directory, tables, RecordText(RecordEntries(*record)), options);
  for (const auto& note : writing.notes) fmt::print(stderr, "note: {}\n", note);
  if (!writing.written) {
    fmt::print(stderr, "korvalin tables make: {}\n", writing.written.error());
    return ExitBadInput;
  }
  const std::string folder = SetFolderPath(directory);
  if (json) {
    *json = {{"tables", directory},
             {"model", model.name},
             {"files",
              {PathInFolder(folder, TableFileName(TableNumberOfRow(0))),
               PathInFolder(folder, TableFileName(TableNumberOfRow(TableCount - 1)))}},
             {"record", RecordFilePath(directory)},
             {"replaced", writing.written->replaced ? cli::Json(*writing.written->replaced)
                                                    : cli::Json(nullptr)}};
    return ExitSuccess;
  }
  fmt::print("wrote {} tables of model {}: {} to {}, and their record {}\n", TableCount, model.name,
             PathInFolder(folder, TableFileName(TableNumberOfRow(0))),
             PathInFolder(folder, TableFileName(TableNumberOfRow(TableCount - 1))),
             RecordFilePath(directory));
  if (const auto& replaced = writing.written->replaced)
    fmt::print("replaced the set that was there: {}\n", *replaced);
  return ExitSuccess;
}

}  // namespace korvalin::tables
