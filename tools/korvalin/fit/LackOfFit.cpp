#include "korvalin/fit/LackOfFit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include <boost/math/distributions/fisher_f.hpp>
#include <boost/math/distributions/normal.hpp>
#include <fmt/format.h>

#include "common/RobustStatistics.h"

namespace korvalin::fit {
namespace {

// A figure fails when it lies beyond this many of its sampling spreads from its
// value for a right model (a one-sided normal tail of 3e-5)...
constexpr double FalseAlarmSpreads = 4.0;
// ...and beyond a material margin: a reduced chi-square of 1.1^2 (a misfit of
// 0.46 of the noise added in quadrature), runs 10% fewer than expected.
constexpr double MaterialChiSquare = 1.21;
constexpr double MaterialRunsShare = 0.9;
// The sampling spread of ln(residual spread / noise) for a right model is about
// this over the square root of the points: robust spreads of n values vary by
// 1.17 / sqrt(n), and the noise's second differences are correlated with each other.
constexpr double SpreadRatioSampling = 1.85;
// Residuals smaller than this, in ln units, are the rounding of the data: the
// model reproduces them and there is nothing to judge.
constexpr double ExactResidual = 1e-6;
// The smallest noise divided by, for data whose neighbours agree exactly.
constexpr double SmallestNoise = 1e-12;
// The standard deviation of the median of m normal values is about this times sigma / sqrt(m).
constexpr double MedianSpread = 1.2533;
// A misfit shared along cuts whose root mean square over their points is below
// this share of one point's noise is immaterial: a few tenths of a percent at a
// few percent of noise, the size a detector's rectified additive noise leaves
// in the tails of the right model.
constexpr double MaterialCentreShare = 0.2;
// Cuts of fewer points do not enter the test of the cuts' centres.
constexpr std::size_t FewestCentrePoints = 5;
// The noise from n second differences weighs like a variance of this share of n
// degrees of freedom: a median absolute deviation has 37% of the efficiency of
// a standard deviation, and neighbouring second differences share points.
constexpr double NoiseFreedomShare = 0.25;
// A cut's own noise, against which the size of its median's misfit is judged,
// comes from the second differences of the cuts this many places either side
// of it too (those of the same incidence): where the noise changes along the
// data (a detector's additive noise in the tails), each cut has its own.
constexpr int NeighbourCuts = 2;
// Fewer second differences or cut points than these leave a figure unjudged.
constexpr std::size_t FewestDifferences = 8;
constexpr double FewestRunsPoints = 8.0;

// A cut through the points: the points sharing `Key` (an incidence and a row,
// column or curve), ordered by `Position` (an angle along the cut).
struct CutDirection {
  std::string along;
  std::uint64_t (*key)(const FitData&, const FitPoint&);
  double (*position)(const FitData&, const FitPoint&);
};

std::uint64_t Pack(int incidence, int line) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(incidence)) << 32) |
         static_cast<std::uint32_t>(line);
}

bool OnGrid(const FitData& data, const FitPoint& point) {
  return point.row >= 0 && !data.incidences[point.incidence].gridPolars.empty();
}

// Along polar angle: a scan's azimuth columns.
std::uint64_t ColumnKey(const FitData&, const FitPoint& p) { return Pack(p.incidence, p.column); }
double RowPolar(const FitData& data, const FitPoint& p) {
  return data.incidences[p.incidence].gridPolars[p.row];
}
// Along azimuth: a scan's polar rows.
std::uint64_t RowKey(const FitData&, const FitPoint& p) { return Pack(p.incidence, p.row); }
double ColumnAzimuth(const FitData& data, const FitPoint& p) {
  return data.incidences[p.incidence].gridAzimuths[p.column];
}
// Along a profile curve: the signed angle, negative on the curve's far side
// (azimuth 180 for curve a, 270 for curve b).
double SignedAngle(const FitData&, const FitPoint& p) {
  return p.cosAzimuth + p.sinAzimuth > 0.0 ? p.polar : -p.polar;
}

// One cut's median residual and point count, its incidence, and the range of
// its second differences in the direction's list of them.
struct CutMedian {
  double median;
  std::size_t count;
  std::uint64_t key;
  std::size_t firstDifference;
  std::size_t endDifference;
};

// A point's place among the cuts: its cut, its position along it, and its index.
struct CutPlace {
  std::uint64_t key;
  double position;
  std::uint32_t index;
};

// The points' places ordered cut by cut, along each cut.
std::vector<CutPlace> CutOrder(const FitData& data, const std::vector<FitPoint>& points,
                               const CutDirection& cut) {
  std::vector<CutPlace> order(points.size());
  for (std::size_t i = 0; i < points.size(); ++i)
    order[i] = {cut.key(data, points[i]), cut.position(data, points[i]),
                static_cast<std::uint32_t>(i)};
  std::sort(order.begin(), order.end(), [](const CutPlace& a, const CutPlace& b) {
    return a.key != b.key ? a.key < b.key : a.position < b.position;
  });
  return order;
}

// Runs of one sign along one cut, and the count of each sign.
struct CutRuns {
  double runs = 0.0;
  double positive = 0.0;
  double negative = 0.0;
};

// Adds one cut's runs to the totals: the Wald-Wolfowitz mean 1 + 2 n+ n- / n and
// variance 2 n+ n- (2 n+ n- - n) / (n^2 (n - 1)) of independent signs.
void AddRuns(const CutRuns& cut, RunsFigures& figures, double& variance, double& points) {
  const double n = cut.positive + cut.negative;
  if (n < 2.0) return;
  const double product = 2.0 * cut.positive * cut.negative;
  figures.runs += cut.runs;
  figures.expected += 1.0 + product / n;
  variance += product * (product - n) / (n * n * (n - 1.0));
  points += n;
}

// Walks the cuts of one direction: the runs of the residuals' signs, and each
// normalised second difference d = r_i - (w r_(i-1) + (1 - w) r_(i+1)), w the
// share of the gap on the far side, over sqrt(1 + w^2 + (1 - w)^2), into `differences`.
// The medians of the cuts' residuals, with their counts and differences, into `medians`.
RunsFigures WalkCuts(const FitData& data, const FitOutcome& outcome, const CutDirection& cut,
                     std::vector<double>& differences,
                     std::vector<CutMedian>& medians) {
  const auto& points = outcome.problem.points;
  const auto& r = outcome.result.residuals;
  const std::vector<CutPlace> order = CutOrder(data, points, cut);
  RunsFigures figures;
  figures.along = cut.along;
  double variance = 0.0;
  double counted = 0.0;
  CutRuns runs;
  std::vector<double> cutResiduals;
  std::size_t firstDifference = differences.size();
  std::uint64_t key = 0;
  const auto endCut = [&] {
    AddRuns(runs, figures, variance, counted);
    if (cutResiduals.size() >= FewestCentrePoints)
      medians.push_back({Median(cutResiduals), cutResiduals.size(), key, firstDifference,
                         differences.size()});
    runs = CutRuns{};
    cutResiduals.clear();
    firstDifference = differences.size();
  };
  for (std::size_t at = 0; at < order.size(); ++at) {
    const CutPlace& place = order[at];
    const double here = r[place.index];
    const bool starts = at == 0 || order[at - 1].key != place.key;
    const bool positive = here >= 0.0;
    if (starts) {
      endCut();
      key = place.key;
    }
    cutResiduals.push_back(here);
    if (starts || positive != (r[order[at - 1].index] >= 0.0)) runs.runs += 1.0;
    (positive ? runs.positive : runs.negative) += 1.0;
    const bool middle = !starts && at + 1 < order.size() && order[at + 1].key == place.key;
    if (!middle) continue;
    const double before = order[at - 1].position;
    const double after = order[at + 1].position;
    if (!(after > before)) continue;
    const double w = (after - place.position) / (after - before);
    const double d = here - (w * r[order[at - 1].index] + (1.0 - w) * r[order[at + 1].index]);
    differences.push_back(d / std::sqrt(1.0 + w * w + (1.0 - w) * (1.0 - w)));
  }
  endCut();
  if (counted < FewestRunsPoints || !(variance > 0.0)) {
    figures.expected = 0.0;
    return figures;
  }
  figures.z = (figures.runs - figures.expected) / std::sqrt(variance);
  return figures;
}

// The share of a normal variable beyond FalseAlarmSpreads: the level of every test.
double FalseAlarmLevel() {
  return boost::math::cdf(boost::math::complement(boost::math::normal(), FalseAlarmSpreads));
}

// The noise of cut c's own neighbourhood: the robust spread of the second
// differences of the cuts up to NeighbourCuts places either side of it that
// share its incidence, and their count.
std::pair<double, std::size_t> LocalNoise(const std::vector<CutMedian>& medians, std::size_t c,
                                          const std::vector<double>& differences) {
  const auto incidence = [](std::uint64_t key) { return key >> 32; };
  std::vector<double> near;
  const std::size_t first = c >= NeighbourCuts ? c - NeighbourCuts : 0;
  const std::size_t end = std::min(medians.size(), c + NeighbourCuts + 1);
  for (std::size_t n = first; n < end; ++n)
    if (incidence(medians[n].key) == incidence(medians[c].key))
      near.insert(near.end(), differences.begin() + medians[n].firstDifference,
                  differences.begin() + medians[n].endDifference);
  const std::size_t count = near.size();
  return {RobustSpreadAboutZero(std::move(near)), count};
}

// The chi-square of the cuts' medians against the noise of a median, and its
// limit: cuts times the F quantile of (cuts, the noise's degrees of freedom)
// at the tests' level. The misfit's size: each median against its own cut's
// noise, the chi-square of those less its expectation for noise alone (a cut
// whose noise has nu degrees of freedom: nu / (nu - 2)), over the points.
CutCentres CentresOf(const std::string& across, const std::vector<CutMedian>& medians,
                     double noise, std::size_t differences,
                     const std::vector<double>& cutDifferences) {
  CutCentres centres;
  centres.across = across;
  double localChiSquare = 0.0;
  double localExpected = 0.0;
  for (std::size_t c = 0; c < medians.size(); ++c) {
    const double root = std::sqrt(static_cast<double>(medians[c].count)) / MedianSpread;
    const double z = medians[c].median * root / std::max(noise, SmallestNoise);
    centres.chiSquare += z * z;
    centres.cuts += 1.0;
    centres.points += static_cast<double>(medians[c].count);
    const auto [local, count] = LocalNoise(medians, c, cutDifferences);
    const double freedom = NoiseFreedomShare * static_cast<double>(count);
    const bool own = freedom > 4.0 && local > SmallestNoise;
    const double zLocal = medians[c].median * root / (own ? local : std::max(noise, SmallestNoise));
    localChiSquare += zLocal * zLocal;
    localExpected += own ? freedom / (freedom - 2.0) : 1.0;
  }
  // Each cut's chi-square term less its expectation for noise alone is
  // m median^2 / (1.2533 noise)^2: the misfit's mean square over the points.
  if (centres.points > 0.0)
    centres.misfit = MedianSpread * std::sqrt(std::max(0.0, localChiSquare - localExpected) /
                                              centres.points);
  const double noiseFreedom = NoiseFreedomShare * static_cast<double>(differences);
  if (centres.cuts > 0.0 && noiseFreedom >= 1.0) {
    const boost::math::fisher_f ratio(centres.cuts, noiseFreedom);
    centres.limit =
        centres.cuts * boost::math::quantile(boost::math::complement(ratio, FalseAlarmLevel()));
  }
  return centres;
}

}  // namespace

LackOfFit TestLackOfFit(const FitData& data, const FitOutcome& outcome) {
  const auto& points = outcome.problem.points;
  LackOfFit figures;
  if (points.empty()) return figures;
  std::vector<CutDirection> directions;
  if (OnGrid(data, points.front()))
    directions = {{"polar angle", ColumnKey, RowPolar}, {"azimuth", RowKey, ColumnAzimuth}};
  else
    directions = {{"the curves", ColumnKey, SignedAngle}};
  std::vector<double> differences;
  std::vector<std::vector<CutMedian>> medians(directions.size());
  for (std::size_t d = 0; d < directions.size(); ++d)
    figures.runs.push_back(WalkCuts(data, outcome, directions[d], differences, medians[d]));
  figures.differences = differences.size();
  figures.residualSpread = RobustSpread(outcome.result.residuals);
  figures.noise = RobustSpreadAboutZero(differences);
  if (directions.size() == 2) {
    const char* const across[] = {"azimuth columns", "polar rows"};
    for (std::size_t d = 0; d < 2; ++d)
      figures.centres.push_back(CentresOf(across[d], medians[d], figures.noise,
                                          figures.differences, differences));
  }
  figures.exact = figures.residualSpread < ExactResidual;
  const double ratio = figures.residualSpread / std::max(figures.noise, SmallestNoise);
  figures.reducedChiSquare = ratio * ratio;
  const double n = static_cast<double>(std::min(points.size(), figures.differences));
  const double sampled = std::exp(2.0 * FalseAlarmSpreads * SpreadRatioSampling / std::sqrt(n));
  figures.chiSquareLimit = std::max(MaterialChiSquare, sampled);
  if (figures.exact) return figures;
  figures.chiSquareFails = figures.differences >= FewestDifferences &&
                           figures.reducedChiSquare > figures.chiSquareLimit;
  for (auto& runs : figures.runs)
    runs.fails = runs.expected > 0.0 && runs.z < -FalseAlarmSpreads &&
                 runs.runs < MaterialRunsShare * runs.expected;
  for (auto& centres : figures.centres)
    centres.fails = centres.limit > 0.0 && centres.chiSquare > centres.limit &&
                    centres.misfit > MaterialCentreShare;
  return figures;
}

std::vector<std::string> LackOfFitLines(const LackOfFit& figures) {
  if (figures.exact)
    return {fmt::format(
        "lack of fit: none to judge; the residuals ({:.2g} in ln units) are the data's rounding",
        figures.residualSpread)};
  std::vector<std::string> lines;
  if (figures.differences < FewestDifferences)
    lines.push_back(fmt::format(
        "reduced chi-square: not judged; {} second differences along the cuts give the data's "
        "noise, fewer than {}",
        figures.differences, FewestDifferences));
  else
    lines.push_back(fmt::format(
        "reduced chi-square: {:.3g} (residuals' robust spread {:.4g} over the data's own noise "
        "{:.4g} between neighbours along the cuts, squared; lack of fit above {:.3g})",
        figures.reducedChiSquare, figures.residualSpread, figures.noise, figures.chiSquareLimit));
  for (const auto& runs : figures.runs) {
    if (runs.expected > 0.0)
      lines.push_back(
          fmt::format("runs of one sign along {}: {:.0f} against {:.1f} expected (z {:+.2f}; "
                      "lack of fit below z -{:.0f} and {:.0f}% of the expected)",
                      runs.along, runs.runs, runs.expected, runs.z, FalseAlarmSpreads,
                      100.0 * MaterialRunsShare));
    else
      lines.push_back(fmt::format("runs of one sign along {}: not judged (too few points on cuts)",
                                  runs.along));
  }
  for (const auto& centres : figures.centres)
    if (centres.limit > 0.0)
      lines.push_back(fmt::format(
          "median residuals of the {}: chi-square {:.4g} over {:.0f}, a shared misfit of {:.2g} "
          "of the cuts' own noise (lack of fit above {:.4g} and {:.1f} of that noise)",
          centres.across, centres.chiSquare, centres.cuts, centres.misfit, centres.limit,
          MaterialCentreShare));
  return lines;
}

std::vector<std::string> LackOfFitWarnings(const LackOfFit& figures) {
  std::vector<std::string> warnings;
  if (figures.chiSquareFails)
    warnings.push_back(fmt::format(
        "lack of fit: reduced chi-square {:.3g} exceeds {:.3g}: the residuals (robust spread "
        "{:.4g}) are {:.3g} times the data's own noise ({:.4g} in ln units); the model does not "
        "describe these data and its errors understate the uncertainty",
        figures.reducedChiSquare, figures.chiSquareLimit, figures.residualSpread,
        std::sqrt(figures.reducedChiSquare), figures.noise));
  for (const auto& runs : figures.runs)
    if (runs.fails)
      warnings.push_back(fmt::format(
          "lack of fit: runs test along {}: {:.0f} runs of one sign where {:.1f} are expected "
          "(z {:.2f}): the residuals follow a pattern the model lacks",
          runs.along, runs.runs, runs.expected, runs.z));
  for (const auto& centres : figures.centres)
    if (centres.fails)
      warnings.push_back(fmt::format(
          "lack of fit: the median residuals of the {} stand out of the noise (chi-square {:.4g} "
          "over {:.0f}, above {:.4g}; a shared misfit of {:.2g} of the cuts' own noise, above "
          "{:.1f}): the "
          "model misses a shape the data share along their cuts",
          centres.across, centres.chiSquare, centres.cuts, centres.limit, centres.misfit,
          MaterialCentreShare));
  return warnings;
}

}  // namespace korvalin::fit
