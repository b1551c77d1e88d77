// The distribution of scattered angles that one table defines, as the library
// draws from it: G at a uniform cumulative probability E/100 from the polar
// quantiles (linear between entries, the small-angle cap below entry 1), then
// alpha at a uniform cumulative probability from the azimuth row of G's whole degree.
#pragma once

#include "tables/ScatterTable.h"
#include "korvalin/trace/AngleGrid.h"

namespace korvalin::trace {

// P(G < polar): the inverse of the library's polar draw.
double PolarProbabilityBelow(const ScatterTable& table, double polar);

// P(alpha < azimuth) within one azimuth row: the inverse of the library's
// azimuth draw. The row is a non-decreasing list of 361 quantiles.
double AzimuthProbabilityBelow(const float* row, double azimuth);

// The probability of every cell [G0, G1) x [alpha0, alpha1) of the grid,
// integrated exactly from the table; azimuths outside [0, 360) are counted a
// whole turn away.
AngleGrid TableCellProbabilities(const ScatterTable& table);

}  // namespace korvalin::trace
