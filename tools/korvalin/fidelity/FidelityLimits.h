// The limits a script sets on a set's fidelity (`tables fidelity`, `tables
// make --fidelity`) and the one verdict they give on the worst figures.
#pragma once

#include <optional>
#include <vector>

#include "common/Verdict.h"
#include "korvalin/fidelity/SetFidelity.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace korvalin::fidelity {

// Limits in the units the report prints; a figure passes its limit when it is not above it.
struct FidelityLimits {
  std::optional<double> totalVariation;
  std::optional<double> strayLight;  // percent
  std::optional<double> polarKs;
  std::optional<double> polarW1;  // degrees
  std::optional<double> cut;      // percent of the whole target
};

// --max-tv, --max-stray (--max-halo), --max-ks, --max-w1 and --max-cut on `command`; the
// options added.
std::vector<CLI::Option*> AddFidelityLimits(CLI::App& command, FidelityLimits& limits);

// The verdict of the limits on the worst figures over the nodes measured: a
// finding for each limit given, "worst TV 0.02 exceeds the limit 0.01" where
// it fails.
Verdict FidelityVerdictOf(const WorstFigures& worst, const FidelityLimits& limits);

}  // namespace korvalin::fidelity
