#include "korvalin/trace/NodeScatter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "sampling/SampleScatterDirection.h"

namespace korvalin::trace {
namespace {

// The azimuth in [0, 360] of a direction the library builds at alpha: the
// angle of (cos alpha, sin alpha), which is alpha wrapped by any number of turns.
double WrappedAzimuth(double azimuth) {
  const double wrapped = std::atan2(std::sin(azimuth * Deg), std::cos(azimuth * Deg)) * InverseDeg;
  return wrapped < 0.0 ? wrapped + FullTurn : wrapped;
}

// The azimuths row h gives at every nonzero u1, as shifted azimuths (the
// trace's cell is their whole part), sorted, with running sums of cos^2 alpha.
struct RowAzimuths {
  std::vector<double> shifted;
  std::vector<double> cosSquaredBelow;                   // sum over the first i, i = 0 .. n
  std::array<std::size_t, AzimuthCellCount + 1> cellStart;  // first index in cell q
};

RowAzimuths DrawRowAzimuths(const float* row) {
  std::vector<std::pair<double, double>> draws;  // shifted azimuth, cos^2 alpha
  draws.reserve(RandomMax);
  for (int k = 1; k <= RandomMax; ++k) {
    const double azimuth = AzimuthAt(360.0 * DeviateOf(k), row);
    const double cosine = std::cos(azimuth * Deg);
    draws.emplace_back(ShiftedAzimuth(WrappedAzimuth(azimuth)), cosine * cosine);
  }
  std::sort(draws.begin(), draws.end());
  RowAzimuths azimuths;
  azimuths.shifted.reserve(draws.size());
  azimuths.cosSquaredBelow.assign(1, 0.0);
  for (const auto& [shifted, cosSquared] : draws) {
    azimuths.shifted.push_back(shifted);
    azimuths.cosSquaredBelow.push_back(azimuths.cosSquaredBelow.back() + cosSquared);
  }
  for (int q = 0; q <= AzimuthCellCount; ++q)
    azimuths.cellStart[q] = static_cast<std::size_t>(
        std::lower_bound(azimuths.shifted.begin(), azimuths.shifted.end(), q * AzimuthCellWidth) -
        azimuths.shifted.begin());
  return azimuths;
}

// The surface in the frame: for a direction at (G, alpha),
// d . normal = cos G kN + sin G rho cos(alpha - psi), with kN = k . normal,
// and rho cos psi = -sx (a . normal), rho sin psi = sy (b . normal).
struct SurfaceInFrame {
  double kN;
  double rho;
  double psi;  // degrees
};

SurfaceInFrame SurfaceOf(const RayFrame& frame, const Direction& normal) {
  const double alongA = -frame.signs.sx * Dot(frame.a, normal);
  const double alongB = frame.signs.sy * Dot(frame.b, normal);
  return {Dot(frame.k, normal), std::hypot(alongA, alongB), std::atan2(alongB, alongA) * InverseDeg};
}

// The shifted azimuths that leave on the normal's side at G: none, all, or
// the closed arc [low, high] of cos(alpha - psi) >= c, high up to 720.
struct AcceptedArc {
  enum Kind { None, All, Arc } kind;
  double low;
  double high;
};

AcceptedArc ArcAbove(const SurfaceInFrame& surface, double polar) {
  const double across = std::sin(polar * Deg) * surface.rho;
  const double along = std::cos(polar * Deg) * surface.kN;
  if (!(across > 0.0)) return {along >= 0.0 ? AcceptedArc::All : AcceptedArc::None, 0.0, 0.0};
  const double c = -along / across;
  if (c <= -1.0) return {AcceptedArc::All, 0.0, 0.0};
  if (c > 1.0) return {AcceptedArc::None, 0.0, 0.0};
  const double halfWidth = std::acos(c) * InverseDeg;
  const double low = std::fmod(surface.psi - halfWidth - EdgeOffset + 2.0 * FullTurn, FullTurn);
  return {AcceptedArc::Arc, low, low + 2.0 * halfWidth};
}

// Index ranges [first, last) of a row's sorted shifted azimuths: one or two.
struct IndexRanges {
  int count = 0;
  std::array<std::pair<std::size_t, std::size_t>, 2> ranges{};
};

IndexRanges RangesInArc(const AcceptedArc& arc, const std::vector<double>& shifted) {
  const auto from = [&](double v) {
    return static_cast<std::size_t>(std::lower_bound(shifted.begin(), shifted.end(), v) - shifted.begin());
  };
  const auto through = [&](double v) {
    return static_cast<std::size_t>(std::upper_bound(shifted.begin(), shifted.end(), v) - shifted.begin());
  };
  IndexRanges indices;
  if (arc.kind == AcceptedArc::None) return indices;
  if (arc.kind == AcceptedArc::All) {
    indices.count = 1;
    indices.ranges[0] = {0, shifted.size()};
  } else if (arc.high < FullTurn) {
    indices.count = 1;
    indices.ranges[0] = {from(arc.low), through(arc.high)};
  } else {  // wrapped past 360
    indices.count = 2;
    indices.ranges[0] = {from(arc.low), shifted.size()};
    indices.ranges[1] = {0, through(arc.high - FullTurn)};
  }
  return indices;
}

// Counts the azimuths [first, last) of a row into polar cell p, cell by cell.
void CountIntoCells(const RowAzimuths& row, std::size_t first, std::size_t last, int polarCell,
                    AngleGrid& grid) {
  if (first >= last) return;
  const int firstCell = static_cast<int>(row.shifted[first] / AzimuthCellWidth);
  const int lastCell = static_cast<int>(row.shifted[last - 1] / AzimuthCellWidth);
  for (int q = firstCell; q <= lastCell; ++q) {
    const std::size_t from = std::max(first, row.cellStart[q]);
    const std::size_t to = std::min(last, row.cellStart[q + 1]);
    if (to > from) grid.at(polarCell, q) += static_cast<double>(to - from);
  }
}

// Adds the draws of one G value (one u2) against every azimuth of its row.
void CountDrawsAt(double polar, const RowAzimuths& row, const SurfaceInFrame& surface,
                  NodeScatter& scatter) {
  const IndexRanges accepted = RangesInArc(ArcAbove(surface, polar), row.shifted);
  double count = 0.0, cosSquared = 0.0;
  for (int i = 0; i < accepted.count; ++i) {
    const auto [first, last] = accepted.ranges[i];
    if (first >= last) continue;
    count += static_cast<double>(last - first);
    cosSquared += row.cosSquaredBelow[last] - row.cosSquaredBelow[first];
    if (!IsAlongRay(polar)) CountIntoCells(row, first, last, PolarCellOf(polar), scatter.directions.grid);
  }
  if (count == 0.0) return;
  if (IsAlongRay(polar)) scatter.directions.alongRay += count;
  const double sineG = std::sin(polar * Deg);
  const double sineSquared = sineG * sineG;
  AddToMoments(scatter.moments, polar, count, sineSquared * cosSquared,
               sineSquared * (count - cosSquared));
  scatter.acceptedPairs += count;
}

// The polar angle of every nonzero u2, grouped by azimuth row; angles the
// library has no row for (negative, NaN, 86 or more) start a new run and are left out.
std::vector<std::vector<double>> PolarDrawsByRow(const ScatterTable& table) {
  std::vector<std::vector<double>> byRow(AzimuthRowCount);
  const double capSine = CapSineOf(table);
  for (int k = 1; k <= RandomMax; ++k) {
    const double polar = PolarAngleAt(100.0 * DeviateOf(k), table.PolarQuantiles, capSine);
    if (!(polar >= 0.0 && polar < PolarAngleLimit)) continue;
    byRow[static_cast<int>(std::floor(polar))].push_back(polar);
  }
  return byRow;
}

}  // namespace

NodeScatter EnumerateNodeScatter(const ScatterTable& table, const RayFrame& frame,
                                 const Direction& normal) {
  NodeScatter scatter;
  const SurfaceInFrame surface = SurfaceOf(frame, normal);
  const std::vector<std::vector<double>> byRow = PolarDrawsByRow(table);
  for (int h = 0; h < AzimuthRowCount; ++h) {
    if (byRow[h].empty()) continue;
    const RowAzimuths row = DrawRowAzimuths(table.AzimuthQuantiles[h]);
    for (const double polar : byRow[h]) CountDrawsAt(polar, row, surface, scatter);
  }
  return scatter;
}

}  // namespace korvalin::trace
