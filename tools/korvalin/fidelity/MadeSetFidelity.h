// The fidelity figures `tables make --fidelity` writes into a new set's record:
// the worst over the 35 nodes of the set against the model it was made from.
#pragma once

#include <vector>

#include "base/ScatterConstants.h"
#include "korvalin/tables/commands/MakeCommand.h"
#include "storage/SetRecord.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::fidelity {

// The measure of `make --fidelity`: the worst figures of the tables against
// the model over every node, on the machine's cores, as the record's
// "fidelity NAME: VALUE" lines (each to the digits `tables fidelity` prints),
// its worst line and its JSON, judged by the limits of `tables fidelity`,
// which it adds to `make`.
tables::SetFidelityMeasure MadeSetFidelityMeasure();

}  // namespace korvalin::fidelity
