/*
 * Enumerates every nonzero generator value instead of sampling. PolarDraws turns each u2 into G
 * and its whole-degree row. DrawUsedRows builds, on worker threads, the sorted azimuths of only
 * the rows those draws reach. AcceptedRanges takes the surface as seen in the ray's frame
 * (SurfaceOf) and binary-searches a row for the index ranges whose directions at G leave on the
 * normal's side.
 */
#include "korvalin/expected/DrawEnumeration.h"

#include <algorithm>
#include <cmath>

#include "korvalin/expected/GeneratorPairs.h"
#include "korvalin/expected/NodeScatter.h"
#include "sampling/SampleScatterDirection.h"

namespace korvalin::trace {
namespace {

// The azimuth in [0, 360] of a direction the library builds at alpha: the
// angle of (cos alpha, sin alpha), which is alpha wrapped by any number of turns.
double WrappedAzimuth(double azimuth) {
  // atan2 gives (-180, 180], and a turn is added to negative results, so alpha 370 becomes 10 and
  // -10 becomes 350.
  const double wrapped = std::atan2(std::sin(azimuth * Deg), std::cos(azimuth * Deg)) * InverseDeg;
  return wrapped < 0.0 ? wrapped + FullTurn : wrapped;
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
  // When sin G rho is zero or NaN, the sign of cos G kN alone decides for every azimuth.
  if (!(across > 0.0)) return {along >= 0.0 ? AcceptedArc::All : AcceptedArc::None, 0.0, 0.0};
  const double c = -along / across;
  if (c <= -1.0) return {AcceptedArc::All, 0.0, 0.0};
  if (c > 1.0) return {AcceptedArc::None, 0.0, 0.0};
  // The accepted arc is psi plus or minus acos(c), lowered by EdgeOffset to match the shifted
  // azimuths. The two turns added before fmod keep low in [0, 360). For example, psi -170 and c 0
  // give -260 + 720 = 460, so low is 100 (less EdgeOffset) and high is 280.
  const double halfWidth = std::acos(c) * InverseDeg;
  const double low = std::fmod(surface.psi - halfWidth - EdgeOffset + 2.0 * FullTurn, FullTurn);
  return {AcceptedArc::Arc, low, low + 2.0 * halfWidth};
}

}  // namespace

RowAzimuths DrawRowAzimuths(const float* row) {
  struct Draw {
    double shifted;
    int first;
    double cosine;
    double sine;
  };
  std::vector<Draw> draws;
  draws.reserve(RandomMax);
  for (int k = 1; k <= RandomMax; ++k) {
    // The unwrapped azimuth gives the same cosine and sine; only the shifted value used for
    // sorting and cells needs wrapping into range.
    const double azimuth = AzimuthAt(360.0 * DeviateOf(k), row);
    draws.push_back({ShiftedAzimuth(WrappedAzimuth(azimuth)), k, std::cos(azimuth * Deg),
                     std::sin(azimuth * Deg)});
  }
  // Ties in azimuth keep the order of k1, so that the sums over a cell run the same way every time.
  std::stable_sort(draws.begin(), draws.end(),
                   [](const Draw& x, const Draw& y) { return x.shifted < y.shifted; });
  RowAzimuths azimuths;
  for (auto* column : {&azimuths.shifted, &azimuths.cosine, &azimuths.sine, &azimuths.cosSquared})
    column->reserve(draws.size());
  azimuths.multipliedFirst.reserve(draws.size());
  for (const Draw& draw : draws) {
    azimuths.shifted.push_back(draw.shifted);
    azimuths.multipliedFirst.push_back(MultipliedFirst(draw.first));
    azimuths.cosine.push_back(draw.cosine);
    azimuths.sine.push_back(draw.sine);
    azimuths.cosSquared.push_back(draw.cosine * draw.cosine);
  }
  // Because shifted azimuths lie in [0, 360), cellStart[q] is the first index at or above q
  // degrees. Cell q spans [cellStart[q], cellStart[q + 1]), and cellStart[360] is the row's size.
  for (int q = 0; q <= AzimuthCellCount; ++q)
    azimuths.cellStart[q] = static_cast<std::size_t>(
        std::lower_bound(azimuths.shifted.begin(), azimuths.shifted.end(), q * AzimuthCellWidth) -
        azimuths.shifted.begin());
  return azimuths;
}

std::vector<PolarDraw> PolarDraws(const ScatterTable& table) {
  std::vector<PolarDraw> draws;
  const double capSine = CapSineOf(table);
  for (int k = 1; k <= RandomMax; ++k) {
    const double polar = PolarAngleAt(100.0 * DeviateOf(k), table.PolarQuantiles, capSine);
    if (!(polar >= 0.0 && polar < PolarAngleLimit)) continue;
    draws.push_back({k, polar, static_cast<int>(std::floor(polar))});
  }
  return draws;
}

std::vector<RowAzimuths> DrawUsedRows(const ScatterTable& table,
                                      const std::vector<PolarDraw>& draws, int workers) {
  std::vector<int> used;
  // Runs of the same row are skipped cheaply first; the sort and unique then leave each row once,
  // in whatever order the draws came.
  for (const PolarDraw& draw : draws)
    if (used.empty() || used.back() != draw.row) used.push_back(draw.row);
  std::sort(used.begin(), used.end());
  used.erase(std::unique(used.begin(), used.end()), used.end());
  std::vector<RowAzimuths> rows(AzimuthRowCount);
  // Each thread writes only its own row's slot of a vector sized for every row, so no locking is
  // needed.
  ForEachOnThreads(used.size(), workers, [&](int, std::size_t i) {
    rows[used[i]] = DrawRowAzimuths(table.AzimuthQuantiles[used[i]]);
  });
  return rows;
}

SurfaceInFrame SurfaceOf(const RayFrame& frame, const Direction& normal) {
  const double alongA = -frame.signs.sx * Dot(frame.a, normal);
  const double alongB = frame.signs.sy * Dot(frame.b, normal);
  return {Dot(frame.k, normal), std::hypot(alongA, alongB),
          std::atan2(alongB, alongA) * InverseDeg};
}

IndexRanges AcceptedRanges(const SurfaceInFrame& surface, double polar,
                           const std::vector<double>& shifted) {
  const AcceptedArc arc = ArcAbove(surface, polar);
  // lower_bound for low and upper_bound for high keep azimuths equal to either end, so the arc is
  // closed.
  const auto from = [&](double v) {
    return static_cast<std::size_t>(std::lower_bound(shifted.begin(), shifted.end(), v) -
                                    shifted.begin());
  };
  const auto through = [&](double v) {
    return static_cast<std::size_t>(std::upper_bound(shifted.begin(), shifted.end(), v) -
                                    shifted.begin());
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

}  // namespace korvalin::trace
