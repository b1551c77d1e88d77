// The picture of one node: the target's light and the tables' over the
// projected angles, both on one logarithmic scale, their ratio, and the two
// densities of G, with the node's figures in the title.
#pragma once

#include <optional>
#include <string>

#include "korvalin/fidelity/NodeFidelity.h"

namespace korvalin::fidelity {

// Writes a PNG file; returns a message naming the path if it cannot. `title`
// names the set and the target; lastEntry is the table's P[100].
std::optional<std::string> WriteFidelityPicture(const std::string& path, const std::string& title,
                                                int tableNumber, const TablesScatter& tables,
                                                const TargetScatter& target,
                                                const FidelityFigures& figures, double lastEntry);

}  // namespace korvalin::fidelity
