// The goodness of fit of traced directions to the distribution the tables
// define: bins over the polar angle from the ray and the azimuth, expected
// counts summed over each bin, and a chi-square test.
#pragma once

#include <vector>

#include "korvalin/expected/AngleGrid.h"
#include "korvalin/trace/PearsonChiSquare.h"

namespace korvalin::trace {

constexpr int FitAzimuthBins = 24;  // of 15 degrees each
// The significance of a whole trace: the chance that a sound library fails
// it, however many incidences it holds.
constexpr double Significance = 0.01;

// Cumulative probabilities of G where polar bins end: fine below 5%, where the
// small-angle cap of the first percentile lies, then every 5%.
extern const std::vector<double> FitPolarLevels;

// The bins of the test: polar bins between cell edges (first 0, last
// PolarCellCount), each azimuth bin a whole number of azimuth cells.
struct FitBins {
  std::vector<int> polarCellEdges;
};

// Polar edges at the cells where the expected polar distribution first
// reaches each of FitPolarLevels, so each polar bin expects a known share.
FitBins FitBinsFor(const DirectionHistogram& expected);

// Number of bins: polar bins times azimuth bins, plus one for directions along
// the ray and one, expecting nothing, for directions beyond 86 degrees.
int FitBinCount(const FitBins& bins);

// Histogram bins summed into the bins of the test.
std::vector<double> FitBinTotals(const FitBins& bins, const DirectionHistogram& histogram);

// The calls an incidence's rays made that were refused: traced, and the
// share the tables predict.
struct Refusals {
  double tracedCalls = 0.0;
  double expectedFraction = 0.0;
};

// The chi-square test of traced counts against expected probabilities, with
// the refused calls as one more bin: every call either scatters into a bin or
// is refused, so a library that refuses calls its tables serve (or serves
// calls they refuse) fails like one that scatters them wrongly.
ChiSquareResult TestGoodnessOfFit(const DirectionHistogram& traced,
                                  const DirectionHistogram& expected,
                                  const Refusals& refusals = {});

// The significance of each of `incidences` tests that together keep the
// trace's: 1 - (1 - Significance)^(1 / incidences) (Sidak).
double PerIncidenceSignificance(int incidences);

// The test passes at `significance`, or could not be made.
inline bool FitAccepted(const ChiSquareResult& result, double significance) {
  return !(result.pValue < significance);
}

}  // namespace korvalin::trace
