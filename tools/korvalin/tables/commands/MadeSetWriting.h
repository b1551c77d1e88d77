// The last step of `korvalin tables make`: the set written with its record,
// replacing a set only when asked, and what happened said to the user.
#pragma once

#include <string>
#include <vector>

#include "korvalin/cli/JsonOutput.h"
#include "korvalin/tables/commands/MakeRecord.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {

// Writes the tables of MODEL as the set under DIRECTORY, with their record,
// replacing a set there only if REPLACE; prints what it did, or with `json`
// puts it there ("tables", "model", "files", "record", "replaced"); the exit
// status.
int WriteMadeSet(const std::string& directory, const std::vector<ScatterTable>& tables,
                 const MadeModel& model, bool replace, cli::Json* json = nullptr);

// The same writing, saying what it did as the JSON document ("tables", "model",
// "files", "record", "replaced") or why it could not; the notes on the way
// (a set found there, leftovers) go to `notes`.
ToolResult<cli::Json> WriteMadeSetDocument(const std::string& directory,
                                           const std::vector<ScatterTable>& tables,
                                           const MadeModel& model, bool replace,
                                           std::vector<std::string>& notes);

}  // namespace korvalin::tables
