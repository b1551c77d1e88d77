// A target a set is measured against (`tables fidelity`, `trace --against`)
// beside the set's record, which says which model and options made the set:
// where the two differ, the figures measure the set against something it was
// never meant to be, and the user is told.
#pragma once

#include <string>
#include <vector>

#include "korvalin/tables/models/ModelRegistry.h"
#include "storage/SetRecordFile.h"

namespace korvalin::tables {

// One line for each way the target contradicts the record: another model, an
// option with another value (numbers compared as numbers), an input file with
// other bytes (by SHA-256). Nothing where the record does not say (no record,
// an entry it lacks).
std::vector<std::string> TargetContradictions(const ModelChoice& target,
                                              const SetRecordFile& record);

// The note a command prints: "the target contradicts the set's record, which
// says it was made from MODEL LINE: ...", or nothing when they agree.
std::string ContradictionNote(const std::vector<std::string>& contradictions,
                              const SetRecordFile& record);

}  // namespace korvalin::tables
