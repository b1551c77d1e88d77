#include "korvalin/fidelity/TracedFidelity.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "korvalin/expected/ScatterSummary.h"

namespace korvalin::fidelity {
namespace {

const double Pi = 4.0 * std::atan(1.0);

// Expected counts up to which a cell's mean deviation is summed exactly; above,
// the normal law's is within 0.3% of it.
constexpr double ExactDeviationCount = 100.0;

// The mean |X - Np| of a binomial count X of N rays in a cell of probability
// p (de Moivre): 2 (m + 1) C(N, m + 1) p^(m+1) (1 - p)^(N - m), m = floor(Np);
// sqrt(2 N p (1 - p) / pi) once the cell expects many rays (the normal law).
double MeanAbsoluteCountDeviation(double p, double rays) {
  if (!(p > 0.0) || p >= 1.0) return 0.0;
  const double m = std::floor(rays * p);
  if (m >= ExactDeviationCount) return std::sqrt(2.0 * rays * p * (1.0 - p) / Pi);
  // ln C(N, m + 1) as a sum of m + 1 terms, exact for any N.
  double lnBinomial = 0.0;
  for (double j = 0.0; j <= m; j += 1.0) lnBinomial += std::log((rays - j) / (j + 1.0));
  return 2.0 * (m + 1.0) *
         std::exp(lnBinomial + (m + 1.0) * std::log(p) + (rays - m) * std::log1p(-p));
}

// The mean |X/N - p| of the cell's share of N rays.
double MeanAbsoluteDeviation(double p, double rays) {
  return MeanAbsoluteCountDeviation(p, rays) / rays;
}

// E sup |F_N - F| of N samples of a continuous law: sqrt(pi / 2) ln 2 / sqrt(N).
double MeanKolmogorovSmirnov(double rays) {
  return std::sqrt(Pi / 2.0) * std::log(2.0) / std::sqrt(rays);
}

// Polar steps at the centres of the fine bins of G, as probabilities.
std::vector<PolarStep> FineSteps(const std::vector<double>& finePolar, double rays) {
  std::vector<PolarStep> steps;
  for (std::size_t i = 0; i < finePolar.size(); ++i)
    if (finePolar[i] > 0.0)
      steps.push_back({(i + 0.5) * trace::FinePolarWidth, finePolar[i] / rays});
  return steps;
}

// The integral over G of sqrt(2 F (1 - F) / (pi N)): the mean W1 of N samples.
double MeanWasserstein(const tables::CumulativeCurve& polar, double rays) {
  double sum = 0.0;
  for (std::size_t k = 1; k < polar.knots.size(); ++k) {
    const double f = 0.5 * (polar.cumulative[k - 1] + polar.cumulative[k]);
    sum += std::sqrt(2.0 * f * (1.0 - f) / (Pi * rays)) * (polar.knots[k] - polar.knots[k - 1]);
  }
  return sum;
}

}  // namespace

TargetScatter TargetAtIncidence(const tables::ScatterModel& model,
                                const std::vector<trace::NodeWeight>& nodes, int workers) {
  TargetScatter mixed{EmptyProjectedCells(), {}};
  std::vector<double> knots, density;
  double weights = 0.0;
  for (const trace::NodeWeight& node : nodes) {
    if (node.tableNumber > MaxTableNumber) continue;
    const TargetScatter target = NormalisedTarget(
        TargetIntegralsAt(model, tables::IncidenceNodeOfNumber(node.tableNumber), workers));
    for (int c = 0; c < ProjectedCellCount; ++c) mixed.cells[c] += node.weight * target.cells[c];
    // The densities of G on the first node's knots, each read where it is linear.
    if (knots.empty()) knots = target.polar.knots, density.assign(knots.size(), 0.0);
    for (std::size_t k = 0; k < knots.size(); ++k)
      density[k] += node.weight * tables::DensityAt(target.polar, knots[k]);
    weights += node.weight;
  }
  if (!(weights > 0.0)) return mixed;
  for (double& cell : mixed.cells) cell /= weights;
  mixed.polar = tables::NormalisedCurve(
      tables::CumulativeOfLinearDensity(std::move(knots), std::move(density)));
  return mixed;
}

SamplingNoise NoiseAt(double rays, const TargetScatter& target) {
  SamplingNoise noise{0.0, 0.0, MeanKolmogorovSmirnov(rays), MeanWasserstein(target.polar, rays),
                      0.0, 0.0};
  double tvVariance = 0.0, strayVariance = 0.0;
  for (const double p : target.cells) {
    // A count's mean excess over its mean, E max(0, X/N - p), is half its mean |X/N - p|.
    const double excess = 0.5 * MeanAbsoluteDeviation(p, rays);
    // Var |X/N - p| <= E (X/N - p)^2 = p (1 - p) / N, and the excess's no more.
    const double variance = p * (1.0 - p) / rays;
    noise.totalVariation += excess;
    tvVariance += 0.25 * variance;
    if (p < HaloCellShare) {
      noise.strayLight += excess;
      strayVariance += variance;
    }
  }
  noise.totalVariationSpread = std::sqrt(tvVariance);
  noise.strayLightSpread = std::sqrt(strayVariance);
  return noise;
}

double SamplingAllowance(double mean, double spread, double significance) {
  // Cantelli: P(X - mean >= k spread) <= 1 / (1 + k^2), whatever the law of X.
  const double k = std::sqrt((1.0 - significance) / significance);
  return mean + k * spread;
}

double ExactAtLeast(double traced, double mean, double spread, double significance) {
  return std::max(0.0, traced - SamplingAllowance(mean, spread, significance));
}

TracedFidelity FidelityOfTracedRays(const ProjectedCells& counts,
                                    const std::vector<double>& finePolar,
                                    const TargetScatter& target) {
  double rays = 0.0;
  for (const double count : counts) rays += count;
  ProjectedCells traced = counts;
  if (rays > 0.0)
    for (double& cell : traced) cell /= rays;
  double polarRays = 0.0;
  for (const double count : finePolar) polarRays += count;
  const std::vector<PolarStep> steps = FineSteps(finePolar, std::max(polarRays, 1.0));
  const double last = steps.empty() ? 0.0 : steps.back().polar;
  const FidelityFigures figures{TotalVariation(traced, target.cells),
                                StrayLight(traced, target.cells),
                                PolarKolmogorovSmirnov(steps, target.polar),
                                PolarWasserstein(steps, target.polar),
                                FullWidthsOf(traced),
                                FullWidthsOf(target.cells),
                                1.0 - tables::CumulativeAt(target.polar, last),
                                target.beyondReach};
  return {rays, figures, NoiseAt(std::max(rays, 1.0), target)};
}

}  // namespace korvalin::fidelity
