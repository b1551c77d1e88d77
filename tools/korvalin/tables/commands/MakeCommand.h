// `korvalin tables make --model MODEL [options] --tables DIR`: writes the 35
// table files of a model or data source of the registry.
#pragma once

#include <functional>
#include <vector>

#include "common/CommandLineApp.h"

#include "base/ScatterConstants.h"
#include "common/Verdict.h"
#include "korvalin/cli/JsonOutput.h"
#include "storage/SetRecord.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// Measures a set just built against the model it was built from, as the
// record's fidelity figures (the fidelity report, which builds on the tables),
// and judges them by the limits given.
struct MeasuredFidelity {
  std::vector<NamedValue> record;  // the record's figures
  std::string line;                // the report's line of the worst figures
  cli::Json json;                  // the same figures as JSON
  Verdict verdict;                 // of the limits given on them
};
struct SetFidelityMeasure {
  // Adds the options of the limits the measure judges to `make`; the options added.
  std::function<std::vector<CLI::Option*>(CLI::App&)> addLimits;
  std::function<MeasuredFidelity(const ScatterModel&, const std::vector<ScatterTable>&)> measure;
};

// Registers `make` under `tables`; its exit status is left in `status`.
// `--fidelity` records what `measure` gives.
void AddMakeCommand(CLI::App& tables, int& status, SetFidelityMeasure measure);

}  // namespace korvalin::tables
