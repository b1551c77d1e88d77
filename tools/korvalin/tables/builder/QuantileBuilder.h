// Turns a model into scatter tables: the polar entries from its intensity
// integrated over solid angle, and for each whole-degree ring the azimuth
// entries from the intensity over that ring.
#pragma once

#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "korvalin/tables/builder/AzimuthRows.h"
#include "korvalin/tables/models/ScatterModel.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {

// Cumulative probability at which PolarQuantiles[100] is taken when the model's
// intensity has no end below 86 degrees.
constexpr double EndTailProbability = 1e-4;

// The largest polar angle a table may hold: the largest double below 86.
double LargestTabulatedPolarAngle();

// How the entries of a table are chosen. Quantiles: every entry the exact
// quantile of the model at its probability, P[j] at j/100 and each azimuth
// row's entry c at c/360 from alpha = 0. LeastLoss: the entries that bring
// what the library draws closest to the model (PolarFit.h, AzimuthRows.h).
enum class TableEntries { LeastLoss, Quantiles };

// Whether the builder trades a few percent of its figures for less stray
// light: Bounded refits the last polar entries against the light they draw
// into the halo (W1 and KS of G within PolarFigureBudget) and weighs the rows'
// halo light as heavily as RowLossBudget allows (TableHaloWeight); None keeps
// the polar entries at their least distance and the rows at the base weight.
enum class HaloLowering { Bounded, None };

// Fills `table` from `model` at `node`. Probability beyond 86 degrees is cut
// and the rest renormalised. The fraction of the model's probability kept
// below 86 degrees (also stored as SpareValue), or why the node cannot be built.
// Least-loss rows weigh their halo light by rowHaloWeight (0: by their loss alone).
ToolResult<double> BuildScatterTable(const ScatterModel& model, const IncidenceNode& node,
                                     TableEntries entries, ScatterTable& table,
                                     double rowHaloWeight = RowHaloWeight,
                                     HaloLowering lowering = HaloLowering::Bounded);

// All 35 tables in TableRow order, with the fraction cut at each node, or the
// errors of the nodes that could not be built.
struct TableSetBuild {
  std::vector<ScatterTable> tables;
  std::vector<double> cutFractions;
  std::vector<std::string> errors;
};

// The nodes are built side by side on `workers` threads; the set is the same
// on any number of them.
TableSetBuild BuildScatterTableSet(const ScatterModel& model, TableEntries entries,
                                   int workers = 1);

}  // namespace korvalin::tables
