// `korvalin tables make --model MODEL [options] --out DIR`: writes the 35
// table files of a model or data source of the registry.
#pragma once

#include <functional>
#include <vector>

#include "common/CommandLineApp.h"

#include "base/ScatterConstants.h"
#include "storage/SetRecord.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// Measures a set just built against the model it was built from, as the
// record's fidelity figures (the fidelity report, which builds on the tables).
using SetFidelityMeasure =
    std::function<std::vector<NamedValue>(const ScatterModel&, const std::vector<ScatterTable>&)>;

// Registers `make` under `tables`; its exit status is left in `status`.
// `--fidelity` records what `measure` gives.
void AddMakeCommand(CLI::App& tables, int& status, SetFidelityMeasure measure);

}  // namespace korvalin::tables
