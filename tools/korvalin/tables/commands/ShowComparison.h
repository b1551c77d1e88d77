// `korvalin tables show DIR --compare CSV`: the data a set was made from
// beside the set, with the RMS difference per curve or node and a picture
// along one cut.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "korvalin/cli/JsonOutput.h"
#include "korvalin/tables/commands/DataComparison.h"
#include "korvalin/tables/data/AngleUnits.h"
#include "korvalin/tables/data/ScanGrid.h"

namespace korvalin::tables {

struct ComparisonOptions {
  std::string csv;
  Cut cut = Cut::A;
  Quantity quantity = Quantity::Intensity;
  int node = 0;     // 0: a profile at table 101, measured data at every node they hold
  std::string png;  // empty: no picture
  SaidAngleUnit angles = std::nullopt;
  double snap = DefaultSnapTolerance;  // degrees
  std::optional<double> maxRms;        // percent of the peak, over the lobe
};

// Compares the data of the CSV (a profile, or measured data in either frame,
// told apart by the header) with the tables; the exit status, that of the
// verdict of --max-rms on each comparison's RMS over the lobe. With `json`,
// the figures go into it ("data", "not_compared", "comparisons", "picture",
// "exit_status", "passed", "verdict") and nothing is printed but messages.
int RunShowComparison(const std::vector<ScatterTable>& tables, const ComparisonOptions& options,
                      cli::Json* json = nullptr);

}  // namespace korvalin::tables
