// A table set as a Klems Full matrix: for each incidence patch, the share
// P(o | i) of the library's draws at the patch's centre that leave in each
// outgoing patch o, computed from the tables with the library's own draw of
// G and alpha, and B[o][i] = T P(o | i) / Lambda_o.
#pragma once

#include <string>
#include <vector>

#include "korvalin/bsdfxml/BsdfFunction.h"
#include "tables/ScatterTable.h"

namespace korvalin::exporting {

// Deviates taken in each dimension: every DeviateStride-th of the
// generator's 32767 nonzero values, evenly over (0, 1]; the shares are sums
// over these pairs of deviates, each pair weighed alike, as the library would
// draw them.
constexpr int PolarDeviateStride = 16;
constexpr int AzimuthDeviateStride = 32;

// The share of the draws at a travelling direction `incident` (+z along the
// travel, normal +z) that leave in each patch of `basis`; the shares add up to
// the fraction of calls the library serves there (0 beyond the grid).
std::vector<double> PatchShares(const std::vector<ScatterTable>& tables, const Direction& incident,
                                const bsdfxml::KlemsBasis& basis);

// What the library does at incidences beyond its grid (25 degrees and more).
enum class BeyondGrid {
  Refused,   // the library refuses them: their columns hold 0
  Extended,  // their columns take the draws at 20 degrees, the same azimuth
};

struct KlemsExport {
  bsdfxml::KlemsMatrix matrix;
  std::vector<std::string> comments;  // what the file says of how it was made
};

// The Klems Full matrix of a set at transmission T, on `workers` threads.
KlemsExport ExportKlems(const std::vector<ScatterTable>& tables, double transmission,
                        BeyondGrid beyond, int workers);

}  // namespace korvalin::exporting
