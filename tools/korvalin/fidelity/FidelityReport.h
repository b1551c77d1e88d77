// The text report of `tables fidelity`: one line per node, the worst over the
// nodes (the verdict of the limits given is FidelityLimits.h's).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/SetRecord.h"
#include "korvalin/fidelity/SetFidelity.h"

namespace korvalin::fidelity {

// "table 101: TV 0.0200  stray light 0.104%  ...".
std::string NodeLine(const NodeFigures& node);

// "worst of 35 nodes: TV ...".
std::string WorstLine(const WorstFigures& worst, std::size_t nodes);

// The worst figures as record entries, named and printed as in the worst line:
// "nodes", "TV", "stray light percent", "KS", "W1 deg", "FWHM miss percent",
// "target beyond P[100] percent", "cut of the whole target percent".
std::vector<NamedValue> WorstRecord(const WorstFigures& worst, std::size_t nodes);

}  // namespace korvalin::fidelity
