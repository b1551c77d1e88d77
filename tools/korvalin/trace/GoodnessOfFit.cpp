#include "korvalin/trace/GoodnessOfFit.h"

#include <algorithm>

namespace korvalin::trace {
namespace {

constexpr int AzimuthCellsPerBin = AzimuthCellCount / FitAzimuthBins;
static_assert(AzimuthCellCount % FitAzimuthBins == 0, "azimuth bins hold whole cells");

// The polar bin holding polar cell p, given the edges.
int PolarBinOfCell(const FitBins& bins, int polarCell) {
  const auto above =
      std::upper_bound(bins.polarCellEdges.begin(), bins.polarCellEdges.end(), polarCell);
  return static_cast<int>(above - bins.polarCellEdges.begin()) - 1;
}

int BinOfCells(const FitBins& bins, int polarCell, int azimuthCell) {
  return PolarBinOfCell(bins, polarCell) * FitAzimuthBins + azimuthCell / AzimuthCellsPerBin;
}

int OutsideBin(const FitBins& bins) { return FitBinCount(bins) - 1; }

}  // namespace

FitBins FitBinsFor(const AngleGrid& expected) {
  const std::vector<double> marginal = PolarMarginal(expected);
  const double total = GridTotal(expected);
  const auto reached = [&](double cumulative, int bin) {
    return bin < FitPolarBins && cumulative >= total * bin / FitPolarBins;
  };
  FitBins bins{{0}};
  double cumulative = 0.0;
  int nextBin = 1;
  for (int p = 0; p + 1 < PolarCellCount; ++p) {
    cumulative += marginal[p];
    if (!reached(cumulative, nextBin)) continue;
    bins.polarCellEdges.push_back(p + 1);
    while (reached(cumulative, nextBin)) ++nextBin;
  }
  bins.polarCellEdges.push_back(PolarCellCount);
  return bins;
}

int FitBinCount(const FitBins& bins) {
  return (static_cast<int>(bins.polarCellEdges.size()) - 1) * FitAzimuthBins + 1;
}

int FitBinOf(const FitBins& bins, const FrameAngles& angles) {
  const int polarCell = PolarCellOf(angles.polar);
  if (polarCell < 0) return OutsideBin(bins);
  return BinOfCells(bins, polarCell, AzimuthCellOf(angles.azimuth));
}

std::vector<double> FitBinProbabilities(const FitBins& bins, const AngleGrid& expected) {
  std::vector<double> probabilities(FitBinCount(bins), 0.0);
  for (int p = 0; p < PolarCellCount; ++p)
    for (int q = 0; q < AzimuthCellCount; ++q) probabilities[BinOfCells(bins, p, q)] += expected.at(p, q);
  return probabilities;
}

std::vector<double> FitBinCounts(const FitBins& bins, const std::vector<FrameAngles>& angles) {
  std::vector<double> counts(FitBinCount(bins), 0.0);
  for (const FrameAngles& a : angles) counts[FitBinOf(bins, a)] += 1.0;
  return counts;
}

ChiSquareResult TestGoodnessOfFit(const std::vector<FrameAngles>& angles, const AngleGrid& expected) {
  const FitBins bins = FitBinsFor(expected);
  std::vector<double> expectedCounts = FitBinProbabilities(bins, expected);
  for (double& count : expectedCounts) count *= static_cast<double>(angles.size());
  return ChiSquareTest(FitBinCounts(bins, angles), expectedCounts);
}

}  // namespace korvalin::trace
