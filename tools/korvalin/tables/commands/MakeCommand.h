// `korvalin tables make --model MODEL [options] --tables DIR`: writes the 35
// table files of a model or data source of the registry.
#pragma once

#include <functional>
#include <vector>

#include "common/CommandLineApp.h"

#include "base/ScatterConstants.h"
#include "korvalin/cli/JsonOutput.h"
#include "storage/SetRecord.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// Measures a set just built against the model it was built from, as the
// record's fidelity figures (the fidelity report, which builds on the tables).
struct MeasuredFidelity {
  std::vector<NamedValue> record;  // the record's figures
  std::string line;                // the report's line of the worst figures
  cli::Json json;                  // the same figures as JSON
};
using SetFidelityMeasure =
    std::function<MeasuredFidelity(const ScatterModel&, const std::vector<ScatterTable>&)>;

// Registers `make` under `tables`; its exit status is left in `status`.
// `--fidelity` records what `measure` gives.
void AddMakeCommand(CLI::App& tables, int& status, SetFidelityMeasure measure);

}  // namespace korvalin::tables
