// The goodness of fit of traced directions to the distribution the tables
// define: bins over the polar angle from the ray and the azimuth, expected
// counts integrated over each bin, and a chi-square test.
#pragma once

#include <vector>

#include "korvalin/trace/AngleGrid.h"
#include "korvalin/trace/ChiSquareTest.h"
#include "common/RayFrame.h"

namespace korvalin::trace {

constexpr int FitPolarBins = 20;    // of about equal expected probability
constexpr int FitAzimuthBins = 24;  // of 15 degrees each
constexpr double Significance = 0.01;

// The bins of the test: polar bins between cell edges (first 0, last
// PolarCellCount), each azimuth bin a whole number of azimuth cells.
struct FitBins {
  std::vector<int> polarCellEdges;
};

// Polar edges at the cells where the expected polar distribution first reaches
// 1/20, 2/20, ... of its total, so each polar bin expects about as many rays.
FitBins FitBinsFor(const AngleGrid& expected);

// Number of bins: polar bins times azimuth bins, plus one last bin, expecting
// nothing, for directions outside the grid's polar range.
int FitBinCount(const FitBins& bins);

// The bin of a direction at angles (G, alpha).
int FitBinOf(const FitBins& bins, const FrameAngles& angles);

// The probability of each bin under the expected grid.
std::vector<double> FitBinProbabilities(const FitBins& bins, const AngleGrid& expected);

// The number of directions in each bin.
std::vector<double> FitBinCounts(const FitBins& bins, const std::vector<FrameAngles>& angles);

// The chi-square test of traced directions against an expected grid.
ChiSquareResult TestGoodnessOfFit(const std::vector<FrameAngles>& angles, const AngleGrid& expected);

// The test passes at the significance level, or could not be made.
inline bool FitAccepted(const ChiSquareResult& result) { return !(result.pValue < Significance); }

}  // namespace korvalin::trace
