// Measured samples handed over as arrays, arranged on one grid per incidence
// as a scan's CSV lines are: the same checks of each sample, the same grids.
#pragma once

#include <string>
#include <vector>

#include "korvalin/korvalin.h"
#include "korvalin/tables/data/ScanGrid.h"

namespace korvalin::api {

// How the arrays' messages name them: "samples line N" is the sample at index N.
constexpr char SamplesName[] = "samples";

// The samples' frame and quantity, read from their texts.
struct SampleRules {
  tables::DataFrame frame;
  tables::Quantity quantity;
};

// The frame and quantity the samples name, or a refusal of a text that names neither.
SampleRules RulesOfSamples(const korvalin_samples& samples);

// The samples on their grids, cells without a sample refused or kept as
// absent (`missing`); a refusal naming every sample or incidence at fault.
tables::ScanGrids GridsOfArrays(const korvalin_samples& samples, const SampleRules& rules,
                                tables::MissingCells missing);

}  // namespace korvalin::api
