// One scatter table, the content of one table file, and the two names of a
// table: its TableNumber 100 a + b and its TableRow in load order.
#pragma once

#include <cstddef>

#include "base/ScatterConstants.h"

namespace korvalin {

// The file image: PolarQuantiles[j] is the polar scattering angle (degrees from
// the incident ray) at cumulative probability j/100; AzimuthQuantiles[i][c] is
// the scattering azimuth (degrees) at cumulative probability c/360 for polar
// angles in [i, i + 1); SpareValue is stored and never read.
struct ScatterTable {
  double PolarQuantiles[PolarQuantileCount];
  double SpareValue;
  float AzimuthQuantiles[AzimuthRowCount][AzimuthQuantileCount];
};

static_assert(offsetof(ScatterTable, PolarQuantiles) == PolarQuantilesOffset, "file layout");
static_assert(offsetof(ScatterTable, SpareValue) == SpareValueOffset, "file layout");
static_assert(offsetof(ScatterTable, AzimuthQuantiles) == AzimuthQuantilesOffset, "file layout");
static_assert(sizeof(ScatterTable) == TableFileBytes, "file layout");

// TableNumber of grid node (a, b), a = 1..5 polar, b = 1..7 azimuth.
constexpr int TableNumberOfNode(int a, int b) { return 100 * a + b; }

// TableRow of a TableNumber: k = 7 (a - 1) + (b - 1) = N - 93 (N div 100) - 8.
constexpr int TableRowOfNumber(int tableNumber) {
  return tableNumber - 93 * (tableNumber / 100) - 8;
}

// TableNumber of the table loaded at TableRow k, the inverse of TableRowOfNumber.
constexpr int TableNumberOfRow(int row) {
  return TableNumberOfNode(row / AzimuthNodeCount + 1, row % AzimuthNodeCount + 1);
}

static_assert(TableRowOfNumber(101) == 0 && TableRowOfNumber(107) == 6, "numbering");
static_assert(TableRowOfNumber(201) == 7 && TableRowOfNumber(MaxTableNumber) == TableCount - 1,
              "numbering");
static_assert(TableNumberOfRow(TableCount - 1) == MaxTableNumber, "numbering");

// sin(deg * PolarQuantiles[1] * 0.5): the sine of half the polar angle reached
// at cumulative probability 1/100, which sets the cap below the first percentile.
double CapSineOf(const ScatterTable& table);

// Whether the 125,000 bytes of a table file image make a table the sampler can
// use without leaving its rows: polar entries 1 to 100 finite and below 86
// degrees, every azimuth entry finite. Entry 0 and the spare value are free.
bool IsUsableTableImage(const unsigned char (&image)[TableFileBytes]);

// IsUsableTableImage of the table's own bytes.
bool IsUsableScatterTable(const ScatterTable& table);

}  // namespace korvalin
