/*
 * Sums of polar angle and of the squared a and b components are built into PolarMoments and turned
 * into mean, percentiles and anisotropy. AddToMoments adds one group of directions and AddWeighted
 * merges scaled sets, so traced rays and the expected distribution fill the same sums before
 * Summarise reads them.
 */
#include "korvalin/expected/ScatterSummary.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "korvalin/expected/AngleGrid.h"

namespace korvalin::trace {
namespace {

constexpr double NotANumber = std::numeric_limits<double>::quiet_NaN();

// Lower edge of fine bin i: above the ray, every edge EdgeOffset above a round angle.
double FineBinStart(int bin) { return bin == 0 ? 0.0 : bin * FinePolarWidth + EdgeOffset; }

// The angle at which the cumulative weight reaches `fraction` of the total,
// linear within the bin.
double HistogramPercentile(const std::vector<double>& bins, double total, double fraction) {
  const double target = fraction * total;
  double cumulative = 0.0;
  for (int i = 0; i < FinePolarCount; ++i) {
    // Skipping empty bins keeps the division below nonzero. Example: bins of weight 2 and 6 with
    // fraction 0.5 give target 4, reached a third of the way into the second bin, since (4 - 2) /
    // 6 = 1/3.
    if (bins[i] > 0.0 && cumulative + bins[i] >= target) {
      const double width = FineBinStart(i + 1) - FineBinStart(i);
      return FineBinStart(i) + width * (target - cumulative) / bins[i];
    }
    cumulative += bins[i];
  }
  return BackwardPolarAngle;
}

}  // namespace

int FinePolarBinOf(double polar) {
  const double bin = std::floor((polar - EdgeOffset) / FinePolarWidth);
  // Angles below the first edge go to bin 0, and so does NaN, whose comparison fails; angles past
  // the last bin are clamped into it.
  if (!(bin >= 0.0)) return 0;
  return bin >= FinePolarCount ? FinePolarCount - 1 : static_cast<int>(bin);
}

void AddToMoments(PolarMoments& moments, double polar, double weight, double spreadA,
                  double spreadB) {
  moments.finePolar[FinePolarBinOf(polar)] += weight;
  moments.polarSum += weight * polar;
  moments.spreadA += spreadA;
  moments.spreadB += spreadB;
}

void AddWeighted(PolarMoments& sum, const PolarMoments& part, double weight) {
  for (int i = 0; i < FinePolarCount; ++i) sum.finePolar[i] += weight * part.finePolar[i];
  sum.polarSum += weight * part.polarSum;
  sum.spreadA += weight * part.spreadA;
  sum.spreadB += weight * part.spreadB;
}

ScatterSummary Summarise(const PolarMoments& moments) {
  const double total = std::accumulate(moments.finePolar.begin(), moments.finePolar.end(), 0.0);
  // With no positive total, which covers empty moments and NaN, every figure is NaN instead of a
  // division by zero.
  if (!(total > 0.0)) return {NotANumber, NotANumber, NotANumber, NotANumber};
  return {moments.polarSum / total, HistogramPercentile(moments.finePolar, total, 0.5),
          HistogramPercentile(moments.finePolar, total, 0.9),
          std::sqrt(moments.spreadA / moments.spreadB)};
}

}  // namespace korvalin::trace
