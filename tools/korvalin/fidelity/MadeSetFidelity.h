// The fidelity figures `tables make --fidelity` writes into a new set's record:
// the worst over the 35 nodes of the set against the model it was made from.
#pragma once

#include <vector>

#include "base/ScatterConstants.h"
#include "korvalin/tables/commands/MakeCommand.h"
#include "storage/SetRecord.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::fidelity {

// The worst figures of `tables` against `model` over every node, on the
// machine's cores: as the record's "fidelity NAME: VALUE" lines, each to the
// digits `tables fidelity` prints, as its worst line and as its JSON.
tables::MeasuredFidelity MadeSetFidelity(const tables::ScatterModel& model,
                                         const std::vector<ScatterTable>& tables);

}  // namespace korvalin::fidelity
