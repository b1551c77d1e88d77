// How far apart the distributions of two tables are, in probability: for
// each quantile of one table, how far the other's cumulative probability at
// that angle is from the quantile's own probability. Unlike a difference of
// angles this stays small where a distribution has a gap, in which any angle
// is a correct quantile.
#pragma once

#include "tables/ScatterTable.h"

namespace korvalin::testing {

struct TableDistance {
  double polar;    // over PolarQuantiles[1..99]
  double azimuth;  // over the rows below the reference's PolarQuantiles[99]
};

// The largest such difference of `table` from `reference`.
TableDistance DistanceBetweenTables(const ScatterTable& table, const ScatterTable& reference);

}  // namespace korvalin::testing
