// The figures of the fidelity report as JSON, in the units the text prints
// (percent where it prints %, degrees where it prints deg), at full precision.
#pragma once

#include <string>
#include <vector>

#include "common/Verdict.h"
#include "korvalin/cli/JsonOutput.h"
#include "korvalin/fidelity/SetFidelity.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::fidelity {

// The figures of one node, as its line in the report gives them.
cli::Json NodeJson(const NodeFigures& node);

// The worst figures over `nodes` nodes, as the report's worst line gives them.
cli::Json WorstJson(const WorstFigures& worst, std::size_t nodes);

// "elliptical --fwhm-a 20 --fwhm-b 5": the model and the options in effect.
std::string TargetText(const tables::ModelChoice& choice);

// The whole report of a set's fidelity: the set as named, the target, where
// the target contradicts the set's record, every node, the worst, the limits
// the worst exceeds and the verdict.
cli::Json FidelityDocument(const std::string& tables, const std::string& target,
                           const std::vector<NodeFigures>& figures, const WorstFigures& worst,
                           const Verdict& verdict,
                           const cli::Json& recordContradictions = cli::Json::array());

}  // namespace korvalin::fidelity
