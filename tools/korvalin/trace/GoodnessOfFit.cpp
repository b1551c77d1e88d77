/*
 * Builds chi-square bins whose polar edges follow the cumulative polar marginal of the expected
 * histogram. Both the traced and expected histograms are summed into those bins plus along-ray and
 * outside bins, and a refusal bin is appended before ChiSquareTest runs. The bins come only from
 * the expected histogram, so both histograms are always binned alike. PerIncidenceSignificance
 * splits the trace's significance across its incidences.
 */
#include "korvalin/trace/GoodnessOfFit.h"

#include <algorithm>
#include <cmath>

namespace korvalin::trace {
namespace {

// 360 cells over 24 bins gives 15 cells per azimuth bin.
constexpr int AzimuthCellsPerBin = AzimuthCellCount / FitAzimuthBins;
static_assert(AzimuthCellCount % FitAzimuthBins == 0, "azimuth bins hold whole cells");

std::vector<double> MakeFitPolarLevels() {
  // The list holds four fine levels, then 0.05 through 0.95, for 23 levels in all.
  std::vector<double> levels = {0.0025, 0.005, 0.01, 0.025};
  for (int i = 1; i < 20; ++i) levels.push_back(0.05 * i);
  return levels;
}

// The polar bin holding polar cell p, given the edges.
int PolarBinOfCell(const FitBins& bins, int polarCell) {
  // upper_bound finds the first edge above p, and the edge before it opens p's bin. With edges {0,
  // 3, 10}, p = 5 finds 10 at index 2, so p is in bin 1.
  const auto above =
      std::upper_bound(bins.polarCellEdges.begin(), bins.polarCellEdges.end(), polarCell);
  return static_cast<int>(above - bins.polarCellEdges.begin()) - 1;
}

int BinOfCells(const FitBins& bins, int polarCell, int azimuthCell) {
  return PolarBinOfCell(bins, polarCell) * FitAzimuthBins + azimuthCell / AzimuthCellsPerBin;
}

// These two bins follow all polar-by-azimuth bins.
int AlongRayBin(const FitBins& bins) { return FitBinCount(bins) - 2; }
int OutsideBin(const FitBins& bins) { return FitBinCount(bins) - 1; }

}  // namespace

const std::vector<double> FitPolarLevels = MakeFitPolarLevels();

FitBins FitBinsFor(const DirectionHistogram& expected) {
  const std::vector<double> marginal = PolarMarginal(expected);
  const double total = HistogramTotal(expected);
  // Once every level has been passed, nothing counts as reached any more.
  const auto reached = [&](double cumulative, std::size_t level) {
    return level < FitPolarLevels.size() && cumulative >= total * FitPolarLevels[level];
  };
  FitBins bins{{0}};
  double cumulative = 0.0;
  std::size_t nextLevel = 0;
  // The last cell is excluded, so the closing edge PolarCellCount is pushed exactly once, below.
  for (int p = 0; p + 1 < PolarCellCount; ++p) {
    cumulative += marginal[p];
    if (!reached(cumulative, nextLevel)) continue;
    bins.polarCellEdges.push_back(p + 1);
    while (reached(cumulative, nextLevel)) ++nextLevel;
  }
  bins.polarCellEdges.push_back(PolarCellCount);
  return bins;
}

int FitBinCount(const FitBins& bins) {
  // With 24 edges there are 23 polar bins, so 23 × 24 + 2 = 554 bins.
  return (static_cast<int>(bins.polarCellEdges.size()) - 1) * FitAzimuthBins + 2;
}

std::vector<double> FitBinTotals(const FitBins& bins, const DirectionHistogram& histogram) {
  std::vector<double> totals(FitBinCount(bins), 0.0);
  for (int p = 0; p < PolarCellCount; ++p)
    for (int q = 0; q < AzimuthCellCount; ++q)
      totals[BinOfCells(bins, p, q)] += histogram.grid.at(p, q);
  // These are assigned, not added, because no grid cell maps to these bins.
  totals[AlongRayBin(bins)] = histogram.alongRay;
  totals[OutsideBin(bins)] = histogram.outside;
  return totals;
}

ChiSquareResult TestGoodnessOfFit(const DirectionHistogram& traced,
                                  const DirectionHistogram& expected, const Refusals& refusals) {
  const FitBins bins = FitBinsFor(expected);
  const double calls = HistogramTotal(traced) + refusals.tracedCalls;
  // The expected histogram sums to 1 over the calls that scatter.
  const double scatteringCalls = calls * (1.0 - refusals.expectedFraction);
  std::vector<double> expectedCounts = FitBinTotals(bins, expected);
  for (double& count : expectedCounts) count *= scatteringCalls;
  std::vector<double> tracedCounts = FitBinTotals(bins, traced);
  // The refusal bin is appended to both vectors, so it sits at the same index in each.
  expectedCounts.push_back(calls * refusals.expectedFraction);
  tracedCounts.push_back(refusals.tracedCalls);
  return ChiSquareTest(tracedCounts, expectedCounts);
}

double PerIncidenceSignificance(int incidences) {
  // This is the Sidak split, using log1p and expm1 to keep precision for small values: 100
  // incidences give about 1.005e-4 each.
  return -std::expm1(std::log1p(-Significance) / incidences);
}

}  // namespace korvalin::trace
