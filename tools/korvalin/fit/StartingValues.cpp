#include "korvalin/fit/StartingValues.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <Eigen/Dense>

#include "common/RobustStatistics.h"

namespace korvalin::fit {
namespace {

const double FourLn2 = 4.0 * std::log(2.0);

// Points above this share of their peak shape a gaussian's width estimate.
constexpr double WidthEstimateShare = 0.1;
// abg: points below this share of the plateau lie on the straight part.
constexpr double StraightPartShare = 0.1;
// The share of points nearest the incident ray (or the specular direction)
// whose median is the peak (or the plateau), and the fewest such points.
constexpr double PlateauShare = 0.01;
constexpr std::size_t NearAxisCount = 3;
// The floor's start: this quantile of the BSDF.
constexpr double FloorQuantile = 0.05;
// Starts where an estimate fails: a width in degrees, a slope g and a B.
constexpr double FallbackWidth = 10.0;
constexpr double FallbackSlope = 2.0;
constexpr double FallbackB = 1e-3;

// Ranges: widths in degrees, the peaks and A within this factor of their start either
// way, B and g within fixed ranges, the floor from tiny to above the peak.
constexpr Bounds WidthBounds{0.01, 180.0};
constexpr double ScaleRange = 1e6;
constexpr Bounds BBounds{1e-15, 1e3};
constexpr Bounds SlopeBounds{0.01, 10.0};
constexpr Bounds FloorShareBounds{1e-12, 10.0};

// The value moved into the bounds, their ends excluded.
double Inside(double value, const Bounds& bounds) {
  if (!std::isfinite(value)) return std::sqrt(bounds.lower * bounds.upper);
  return std::clamp(value, bounds.lower * 1.01, bounds.upper / 1.01);
}

// The peak of each incidence: the median value of its points nearest the
// incident ray (a share PlateauShare of them, at least three), which an outlier
// among them does not move.
std::vector<double> PeaksOf(int incidences, const std::vector<FitPoint>& points) {
  std::vector<std::vector<std::pair<double, double>>> byPolar(incidences);  // (G, value)
  for (const auto& point : points) byPolar[point.incidence].emplace_back(point.polar, point.value);
  std::vector<double> peaks(incidences, 0.0);
  for (int i = 0; i < incidences; ++i) {
    auto& near = byPolar[i];
    std::sort(near.begin(), near.end());
    const auto count = std::min(
        near.size(),
        std::max<std::size_t>(NearAxisCount, static_cast<std::size_t>(
                                                 PlateauShare * static_cast<double>(near.size()))));
    std::vector<double> values;
    for (std::size_t k = 0; k < count; ++k) values.push_back(near[k].second);
    peaks[i] = Median(std::move(values));
  }
  return peaks;
}

// The least-squares solution x of columns x = target.
Eigen::VectorXd LinearFit(const Eigen::MatrixXd& columns, const Eigen::VectorXd& target) {
  return columns.colPivHouseholderQr().solve(target);
}

// 1 / FA^2 and 1 / FB^2 from ln(value / peak) = c - 4 ln 2 G^2 (cos^2 alpha / FA^2 + sin^2 alpha /
// FB^2); the round gaussian takes one width for both.
std::vector<double> GaussianWidths(const ParameterLayout& layout,
                                   const std::vector<FitPoint>& points,
                                   const std::vector<double>& peaks) {
  const bool round = layout.shape == Shape::Gaussian;
  std::vector<const FitPoint*> used;
  for (const auto& point : points)
    if (point.value > WidthEstimateShare * peaks[point.incidence]) used.push_back(&point);
  const int unknowns = round ? 2 : 3;
  if (static_cast<int>(used.size()) <= unknowns)
    return std::vector<double>(round ? 1 : 2, FallbackWidth);
  Eigen::MatrixXd columns(static_cast<Eigen::Index>(used.size()), unknowns);
  Eigen::VectorXd target(static_cast<Eigen::Index>(used.size()));
  for (std::size_t i = 0; i < used.size(); ++i) {
    const FitPoint& p = *used[i];
    const auto row = static_cast<Eigen::Index>(i);
    const double g2 = FourLn2 * p.polar * p.polar;
    columns(row, 0) = 1.0;
    if (round) {
      columns(row, 1) = -g2;
    } else {
      columns(row, 1) = -g2 * p.cosAzimuth * p.cosAzimuth;
      columns(row, 2) = -g2 * p.sinAzimuth * p.sinAzimuth;
    }
    target[row] = std::log(p.value / peaks[p.incidence]);
  }
  const Eigen::VectorXd x = LinearFit(columns, target);
  std::vector<double> widths;
  for (int j = 1; j < unknowns; ++j)
    widths.push_back(x[j] > 0.0 ? 1.0 / std::sqrt(x[j]) : FallbackWidth);
  return widths;
}

// The BSDF of each point: its intensity over cos theta_s (points beyond the surface plane have
// none).
std::vector<double> BsdfOf(const std::vector<FitPoint>& points) {
  std::vector<double> bsdf;
  for (const auto& p : points)
    if (p.s.n > 0.0) bsdf.push_back(p.value / p.s.n);
  return bsdf;
}

// A, B and g from log BSDF against log |beta - beta0|.
std::vector<double> AbgStart(const std::vector<FitPoint>& points, double floor) {
  std::vector<std::pair<double, double>> byDistance;  // (|beta - beta0|, BSDF)
  for (const auto& p : points)
    if (p.s.n > 0.0) byDistance.emplace_back(std::sqrt(p.beta2), p.value / p.s.n);
  std::sort(byDistance.begin(), byDistance.end());
  const std::size_t nearCount = std::max<std::size_t>(
      NearAxisCount,
      static_cast<std::size_t>(PlateauShare * static_cast<double>(byDistance.size())));
  std::vector<double> near;
  for (std::size_t i = 0; i < nearCount && i < byDistance.size(); ++i)
    near.push_back(byDistance[i].second);
  const double plateau = Median(near);

  std::vector<std::pair<double, double>> straight;  // (ln |beta - beta0|, ln BSDF)
  for (const auto& [distance, bsdf] : byDistance)
    if (distance > 0.0 && bsdf < StraightPartShare * plateau && bsdf > 10.0 * floor)
      straight.emplace_back(std::log(distance), std::log(bsdf));
  double g = FallbackSlope;
  double a = plateau * FallbackB;
  if (straight.size() >= 3) {
    Eigen::MatrixXd columns(static_cast<Eigen::Index>(straight.size()), 2);
    Eigen::VectorXd target(static_cast<Eigen::Index>(straight.size()));
    for (std::size_t i = 0; i < straight.size(); ++i) {
      columns(static_cast<Eigen::Index>(i), 0) = 1.0;
      columns(static_cast<Eigen::Index>(i), 1) = straight[i].first;
      target[static_cast<Eigen::Index>(i)] = straight[i].second;
    }
    const Eigen::VectorXd x = LinearFit(columns, target);
    if (x[1] < 0.0) {
      g = -x[1];
      a = std::exp(x[0]);
    }
  }
  return {a, a / plateau, g};
}

}  // namespace

StartAndBounds EstimateStart(const ParameterLayout& layout, const std::vector<FitPoint>& points) {
  StartAndBounds result;
  const std::vector<double> bsdf = BsdfOf(points);
  if (layout.shape == Shape::Abg) {
    const double floor = layout.floor ? Quantile(bsdf, FloorQuantile) : 0.0;
    const std::vector<double> abg = AbgStart(points, floor);
    const double a = std::isfinite(abg[0]) && abg[0] > 0.0 ? abg[0] : 1.0;
    const Bounds aBounds{a / ScaleRange, a * ScaleRange};
    result.bounds = {aBounds, BBounds, SlopeBounds};
    result.start = {Inside(a, aBounds), Inside(abg[1], BBounds), Inside(abg[2], SlopeBounds)};
    if (layout.floor) {
      const double plateau = result.start[0] / result.start[1];
      const Bounds floorBounds{FloorShareBounds.lower * plateau, FloorShareBounds.upper * plateau};
      result.bounds.push_back(floorBounds);
      result.start.push_back(Inside(floor, floorBounds));
    }
    return result;
  }
  const std::vector<double> peaks = PeaksOf(layout.incidences, points);
  for (const double width : GaussianWidths(layout, points, peaks)) {
    result.bounds.push_back(WidthBounds);
    result.start.push_back(Inside(width, WidthBounds));
  }
  for (const double peak : peaks) {
    const Bounds peakBounds{peak / ScaleRange, peak * ScaleRange};
    result.bounds.push_back(peakBounds);
    result.start.push_back(Inside(peak, peakBounds));
  }
  if (layout.floor) {
    std::vector<double> shares;
    for (const auto& p : points)
      if (p.s.n > 0.0) shares.push_back(p.value / p.s.n / peaks[p.incidence]);
    result.bounds.push_back(FloorShareBounds);
    result.start.push_back(Inside(Quantile(shares, FloorQuantile), FloorShareBounds));
  }
  return result;
}

}  // namespace korvalin::fit
