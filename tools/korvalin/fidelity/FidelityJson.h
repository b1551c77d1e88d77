// The figures of the fidelity report as JSON, in the units the text prints
// (percent where it prints %, degrees where it prints deg), at full precision.
#pragma once

#include "korvalin/cli/JsonOutput.h"
#include "korvalin/fidelity/SetFidelity.h"

namespace korvalin::fidelity {

// The figures of one node, as its line in the report gives them.
cli::Json NodeJson(const NodeFigures& node);

// The worst figures over `nodes` nodes, as the report's worst line gives them.
cli::Json WorstJson(const WorstFigures& worst, std::size_t nodes);

}  // namespace korvalin::fidelity
