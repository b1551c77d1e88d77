// The record `korvalin tables make` writes beside a set: this run's facts,
// the model with every option's value, and each input file's digest.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "storage/SetRecord.h"
#include "common/ToolResult.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::tables {

// What make knows of the model it built: its name, every option with its
// value (defaults included), and the options that name input files with the files.
struct MadeModel {
  std::string name;
  std::vector<NamedValue> options;
  std::vector<NamedValue> inputFiles;  // option and path, for files given
  std::string entries;                 // how the builder chose the entries: --entries
  std::vector<NamedValue> fidelity;    // the worst fidelity figures, when measured
  std::vector<NamedValue> facts;       // what the model says of its data, for the record
};

// What the registry says of the chosen model: every option with the value in
// effect, and the input files among them that were given.
MadeModel MadeModelOfChoice(const ModelChoice& choice);

// The record of a set made from MODEL by this run, or a message naming an
// input file that cannot be read.
ToolResult<SetRecord> RecordOfMake(const MadeModel& model);

}  // namespace korvalin::tables
