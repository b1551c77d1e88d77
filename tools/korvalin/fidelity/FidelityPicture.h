// The picture of one node: the target's light and the tables' over the
// projected angles, both on one logarithmic scale, their ratio, and the two
// densities of G, with the node's figures in the title.
#pragma once

#include <string>

#include "common/ToolResult.h"
#include "korvalin/fidelity/NodeFidelity.h"

namespace korvalin::fidelity {

// Writes a PNG file, or says why not in a message naming the path. `title`
// names the set and the target; lastEntry is the table's P[100].
ToolStatus WriteFidelityPicture(const std::string& path, const std::string& title, int tableNumber,
                                const TablesScatter& tables, const TargetScatter& target,
                                const FidelityFigures& figures, double lastEntry);

}  // namespace korvalin::fidelity
