#include "korvalin/trace/TableDistribution.h"

#include <algorithm>
#include <cmath>

namespace korvalin::trace {
namespace {

// Quantile entries at cumulative probability j / (count - 1), j = 0 .. count - 1,
// joined by straight lines and drawn at a uniform probability: the probability
// that the draw lies below y, for y above entry `first`.
template <typename Entry>
double ProbabilityBelowQuantiles(const Entry* quantiles, int count, int first, double y) {
  const Entry* end = quantiles + count;
  const Entry* reached = std::lower_bound(quantiles + first, end, y, [](Entry e, double v) {
    return static_cast<double>(e) < v;
  });
  if (reached == end) return 1.0;
  const int j = static_cast<int>(reached - quantiles) - 1;
  const double low = static_cast<double>(quantiles[j]);
  const double high = static_cast<double>(*reached);
  return (j + (y - low) / (high - low)) / (count - 1);
}

// The cap draws G = 2 asin(sqrt(E) s) for E below 1, with s = sin(P[1] / 2),
// so that E = (sin(G / 2) / s)^2 there.
double CapProbabilityBelow(const ScatterTable& table, double polar) {
  const double s = std::sin(Deg * table.PolarQuantiles[1] * 0.5);
  const double ratio = std::sin(polar * Deg * 0.5) / s;
  return ratio * ratio / (PolarQuantileCount - 1);
}

// The probability of each whole-degree azimuth cell in one row, wrapped into [0, 360).
std::vector<double> AzimuthCellProbabilities(const float* row) {
  std::vector<double> cells(AzimuthCellCount, 0.0);
  const double lowest = std::floor(*std::min_element(row, row + AzimuthQuantileCount));
  const double beyond = std::floor(*std::max_element(row, row + AzimuthQuantileCount)) + 1.0;
  double below = AzimuthProbabilityBelow(row, lowest);
  for (double edge = lowest; edge < beyond; edge += AzimuthCellWidth) {
    const double next = AzimuthProbabilityBelow(row, edge + AzimuthCellWidth);
    cells[AzimuthCellOf(edge)] += next - below;
    below = next;
  }
  return cells;
}

}  // namespace

double PolarProbabilityBelow(const ScatterTable& table, double polar) {
  if (polar <= 0.0) return 0.0;
  if (polar <= table.PolarQuantiles[1]) return CapProbabilityBelow(table, polar);
  return ProbabilityBelowQuantiles(table.PolarQuantiles, PolarQuantileCount, 1, polar);
}

double AzimuthProbabilityBelow(const float* row, double azimuth) {
  if (azimuth <= row[0]) return 0.0;
  return ProbabilityBelowQuantiles(row, AzimuthQuantileCount, 0, azimuth);
}

AngleGrid TableCellProbabilities(const ScatterTable& table) {
  AngleGrid grid;
  for (int degree = 0; degree < AzimuthRowCount; ++degree) {
    const std::vector<double> azimuth = AzimuthCellProbabilities(table.AzimuthQuantiles[degree]);
    for (int p = degree * PolarCellsPerDegree; p < (degree + 1) * PolarCellsPerDegree; ++p) {
      const double polar = PolarProbabilityBelow(table, PolarCellStart(p + 1)) -
                           PolarProbabilityBelow(table, PolarCellStart(p));
      for (int q = 0; q < AzimuthCellCount; ++q) grid.at(p, q) = polar * azimuth[q];
    }
  }
  return grid;
}

}  // namespace korvalin::trace
