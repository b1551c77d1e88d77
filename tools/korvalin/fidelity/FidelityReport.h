// The text report of `tables fidelity`: one line per node, the worst over the
// nodes, and the verdict of the limits given.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "storage/SetRecord.h"
#include "korvalin/fidelity/SetFidelity.h"

namespace korvalin::fidelity {

// Limits a script may set, in the units the report prints; a figure passes
// its limit when it is not above it.
struct FidelityLimits {
  std::optional<double> totalVariation;
  std::optional<double> strayLight;  // percent
  std::optional<double> polarKs;
  std::optional<double> polarW1;  // degrees
};

// "table 101: TV 0.0200  stray light 0.104%  ...".
std::string NodeLine(const NodeFigures& node);

// "worst of 35 nodes: TV ...".
std::string WorstLine(const WorstFigures& worst, std::size_t nodes);

// The worst figures as record entries, named and printed as in the worst line:
// "nodes", "TV", "stray light percent", "KS", "W1 deg", "FWHM miss percent",
// "target beyond P[100] percent".
std::vector<NamedValue> WorstRecord(const WorstFigures& worst, std::size_t nodes);

// One line for each limit the worst figure exceeds; empty when all pass.
std::vector<std::string> ExceededLimits(const WorstFigures& worst, const FidelityLimits& limits);

}  // namespace korvalin::fidelity
