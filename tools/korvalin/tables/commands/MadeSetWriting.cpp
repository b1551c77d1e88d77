/*
 * Writes a built table set with its record and reports the result. WriteMadeSetDocument builds the
 * record from the model and hands the tables and record text to WriteTableSetSafely. It then
 * describes the result as a JSON document or returns the error. WriteMadeSet calls it and prints
 * its notes. It then prints the error, or hands the document to the caller, or prints a text
 * summary, and returns an exit status.
 */
#include "korvalin/tables/commands/MadeSetWriting.h"

#include <cstdio>

#include <fmt/format.h>

#include "storage/SetFolderNames.h"
#include "storage/SetReplacement.h"
#include "common/ToolLimits.h"

namespace korvalin::tables {

ToolResult<cli::Json> WriteMadeSetDocument(const std::string& directory,
                                           const std::vector<ScatterTable>& tables,
                                           const MadeModel& model, bool replace,
                                           std::vector<std::string>& notes) {
  const ToolResult<SetRecord> record = RecordOfMake(model);
  // Returning here, before anything is written, means an input file that cannot be recorded leaves
  // the folder as it was.
  if (!record) return ToolError{record.error()};
  SetWritingOptions options;
  options.replace = replace;
  const SetWriting writing =
      WriteTableSetSafely(directory, tables, RecordText(RecordEntries(*record)), options);
  // The notes are passed on before the failure check, so the caller sees them even when writing
  // failed.
  notes.insert(notes.end(), writing.notes.begin(), writing.notes.end());
  if (!writing.written) return ToolError{writing.written.error()};
  const std::string folder = SetFolderPath(directory);
  // "files" names only the first and last table files, from rows 0 and TableCount - 1.
  return cli::Json{{"tables", directory},
                   {"model", model.name},
                   {"files",
                    {PathInFolder(folder, TableFileName(TableNumberOfRow(0))),
                     PathInFolder(folder, TableFileName(TableNumberOfRow(TableCount - 1)))}},
                   {"record", RecordFilePath(directory)},
                   {"replaced", writing.written->replaced ? cli::Json(*writing.written->replaced)
                                                          : cli::Json(nullptr)}};
}

int WriteMadeSet(const std::string& directory, const std::vector<ScatterTable>& tables,
                 const MadeModel& model, bool replace, cli::Json* json) {
  std::vector<std::string> notes;
  const ToolResult<cli::Json> document =
      WriteMadeSetDocument(directory, tables, model, replace, notes);
  // Notes are printed whether or not the writing succeeded.
  for (const auto& note : notes) fmt::print(stderr, "note: {}\n", note);
  if (!document) {
    fmt::print(stderr, "korvalin tables make: {}\n", document.error());
    // Any failure, of the record or of the writing, becomes ExitBadInput.
    return ExitBadInput;
  }
  if (json) {
    *json = *document;
    return ExitSuccess;
  }
  // The text reads its paths back from the document, so it names the same files as the JSON.
  const cli::Json& files = (*document)["files"];
  fmt::print("wrote {} tables of model {}: {} to {}, and their record {}\n", TableCount, model.name,
             files[0].get<std::string>(), files[1].get<std::string>(),
             (*document)["record"].get<std::string>());
  // "replaced" is null when no set was replaced, so this line is printed only after a replacement.
  if (const cli::Json& replaced = (*document)["replaced"]; !replaced.is_null())
    fmt::print("replaced the set that was there: {}\n", replaced.get<std::string>());
  return ExitSuccess;
}

}  // namespace korvalin::tables
