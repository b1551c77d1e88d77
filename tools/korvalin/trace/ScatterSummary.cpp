/*
 * Reduces scattered directions, or a grid of cell probabilities, to a ScatterSummary.
 * SummariseAngles uses exact order statistics through Percentile. SummariseGrid weights cell
 * centres by their probability and reads percentiles from the cumulative polar marginal. Both take
 * the anisotropy from SpreadOf's squared components, whose sums share a denominator that cancels.
 */
#include "korvalin/trace/ScatterSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvalin::trace {
namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// The value at `fraction` of the way through the sorted values, linear between
// neighbouring order statistics.
double Percentile(std::vector<double> values, double fraction) {
  // Needs a non-empty vector. Five values at fraction 0.9 give rank 3.6: nth_element leaves the
  // fourth smallest at index 3 with nothing smaller after it. The tail's minimum is then the fifth
  // smallest, and the result lies 0.6 of the way between the two.
  const double rank = fraction * static_cast<double>(values.size() - 1);
  const auto below = values.begin() + static_cast<std::ptrdiff_t>(std::floor(rank));
  std::nth_element(values.begin(), below, values.end());
  if (below + 1 == values.end()) return *below;
  const double next = *std::min_element(below + 1, values.end());
  return *below + (rank - std::floor(rank)) * (next - *below);
}

// The polar angle at which the cumulative probability over the polar cells
// reaches `fraction` of the total, linear within the cell.
double GridPercentile(const std::vector<double>& marginal, double total, double fraction) {
  const double target = fraction * total;
  double cumulative = 0.0;
  for (int p = 0; p < PolarCellCount; ++p) {
    // Empty cells are skipped, so the answer falls inside a cell that holds probability and the
    // division never meets zero. With total 1, marginal {0.2, 0.5, 0.3} at fraction 0.5 stops 0.6
    // of the way through cell 1.
    if (marginal[p] > 0.0 && cumulative + marginal[p] >= target)
      return PolarCellStart(p) + PolarCellWidth * (target - cumulative) / marginal[p];
    cumulative += marginal[p];
  }
  return PolarAngleLimit;
}

// The squared components along a and b of a unit direction at (G, alpha).
struct SquaredSpread {
  double alongA;
  double alongB;
};

SquaredSpread SpreadOf(double polar, double azimuth) {
  // With Deg converting degrees, x and y are the a and b components of a unit vector at G from the
  // ray.
  const double sineG = std::sin(polar * Deg);
  const double x = sineG * std::cos(azimuth * Deg);
  const double y = sineG * std::sin(azimuth * Deg);
  return {x * x, y * y};
}

}  // namespace

double RefusedFraction(const std::vector<std::optional<Direction>>& outcomes) {
  const auto refused = std::count_if(outcomes.begin(), outcomes.end(),
                                     [](const std::optional<Direction>& d) { return !d; });
  // No outcomes gives 0 / 0, which is NaN.
  return static_cast<double>(refused) / static_cast<double>(outcomes.size());
}

std::vector<FrameAngles> ScatteredAngles(const std::vector<std::optional<Direction>>& outcomes,
                                         const RayFrame& frame) {
  std::vector<FrameAngles> angles;
  angles.reserve(outcomes.size());
  for (const auto& d : outcomes)
    if (d) angles.push_back(AnglesInFrame(frame, *d));
  return angles;
}

ScatterSummary SummariseAngles(const std::vector<FrameAngles>& angles) {
  if (angles.empty()) return {NotANumber, NotANumber, NotANumber, NotANumber};
  std::vector<double> polar;
  polar.reserve(angles.size());
  double sum = 0.0;
  SquaredSpread spread{0.0, 0.0};
  for (const FrameAngles& a : angles) {
    polar.push_back(a.polar);
    sum += a.polar;
    const SquaredSpread s = SpreadOf(a.polar, a.azimuth);
    spread = {spread.alongA + s.alongA, spread.alongB + s.alongB};
  }
  return {sum / static_cast<double>(angles.size()), Percentile(polar, 0.5), Percentile(polar, 0.9),
          std::sqrt(spread.alongA / spread.alongB)};
}

ScatterSummary SummariseGrid(const AngleGrid& grid) {
  const double total = GridTotal(grid);
  if (!(total > 0.0)) return {NotANumber, NotANumber, NotANumber, NotANumber};
  const std::vector<double> marginal = PolarMarginal(grid);
  double mean = 0.0;
  SquaredSpread spread{0.0, 0.0};
  for (int p = 0; p < PolarCellCount; ++p) {
    mean += marginal[p] * PolarCellCentre(p);
    for (int q = 0; q < AzimuthCellCount; ++q) {
      const SquaredSpread s = SpreadOf(PolarCellCentre(p), AzimuthCellCentre(q));
      // Every cell of a polar band uses that band's centre angle. Because each cell is weighted by
      // its probability, the grid need not sum to 1.
      spread = {spread.alongA + grid.at(p, q) * s.alongA, spread.alongB + grid.at(p, q) * s.alongB};
    }
  }
  return {mean / total, GridPercentile(marginal, total, 0.5), GridPercentile(marginal, total, 0.9),
          std::sqrt(spread.alongA / spread.alongB)};
}

}  // namespace korvalin::trace
