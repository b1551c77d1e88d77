// Figures that describe one table: where its polar angles lie and how much
// wider it spreads toward a than toward b.
#pragma once

#include "tables/ScatterTable.h"

namespace korvalin::tables {

struct TableSummary {
  double medianPolar;  // PolarQuantiles[50], degrees
  double polar90;      // PolarQuantiles[90], degrees
  double spreadA;      // asin of the rms component of the scattered direction along a, degrees
  double spreadB;      // the same along b
  double spareValue;
};

// The sine of half the first percentile's polar angle: the sampler's cap below it.
double CapSineOfTable(const ScatterTable& table);

// The figures of a table; the spreads are averages over the sampler's own
// mapping of evenly spaced deviates to polar angle and azimuth.
TableSummary SummarizeScatterTable(const ScatterTable& table);

}  // namespace korvalin::tables
