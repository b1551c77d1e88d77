/*
 * Turns measured grids and profile curves into fit points. For each sample it works out the
 * direction in the surface frame, G and alpha in the incidence's ray frame, the squared beta
 * distance from the incident ray, the value as an intensity, and the cell's solid angle. Solid
 * angles come from polar edges halfway between rows and azimuth widths reaching halfway round the
 * turn. Profiles become one normal incidence with empty grid axes and solid angle 0.
 */
#include "common/FrameAxes.h"
#include "korvalin/fit/FitPoints.h"

#include <algorithm>
#include <cmath>

#include "base/ScatterConstants.h"
#include "common/TurnAngles.h"

namespace korvalin::fit {
namespace {

using tables::DataFrame;

// The widths, in degrees, of the azimuth columns round the full turn: each
// reaches halfway to its neighbours, the last wrapping to the first.
std::vector<double> AzimuthWidths(const std::vector<double>& azimuths) {
  const std::size_t count = azimuths.size();
  // A single column takes the whole turn.
  if (count == 1) return {FullTurn};
  std::vector<double> widths(count);
  for (std::size_t q = 0; q < count; ++q) {
    const double before = q > 0 ? azimuths[q - 1] : azimuths[count - 1] - FullTurn;
    const double after = q + 1 < count ? azimuths[q + 1] : azimuths[0] + FullTurn;
    // For columns at 0, 90, 180 and 270, the column at 0 reaches from 270 − 360 = −90 to 90, a
    // width of 90.
    widths[q] = 0.5 * (after - before);
  }
  return widths;
}

// The polar edges of the rows: halfway between neighbours, half a step beyond
// the outer rows, kept within [0, 180].
std::vector<double> PolarEdges(const std::vector<double>& polars) {
  const std::size_t count = polars.size();
  std::vector<double> edges(count + 1);
  for (std::size_t p = 1; p < count; ++p) edges[p] = 0.5 * (polars[p - 1] + polars[p]);
  // With one row both steps are 0, so the edges coincide and the row's band, and each cell's solid
  // angle, is 0.
  const double firstStep = count > 1 ? polars[1] - polars[0] : 0.0;
  const double lastStep = count > 1 ? polars[count - 1] - polars[count - 2] : 0.0;
  edges[0] = std::max(0.0, polars[0] - 0.5 * firstStep);
  // For rows at 10, 20 and 30 the edges are 5, 15, 25 and 35; the outer edges are held within [0,
  // 180].
  edges[count] = std::min(BackwardPolarAngle, polars[count - 1] + 0.5 * lastStep);
  return edges;
}

// The direction of a grid sample and its angles in the ray frame of the incidence.
struct SampleDirection {
  Direction s;
  FrameAngles ray;
};

SampleDirection DirectionOfSample(const RayFrame& frame, DataFrame dataFrame, double polar,
                                  double azimuth) {
  // A ray-frame grid already holds G and alpha. Any other frame is taken as the surface frame: the
  // direction is built first and its ray-frame angles are derived from it.
  if (dataFrame == DataFrame::Ray)
    return {DirectionInFrame(frame, polar, azimuth), {polar, azimuth}};
  const Direction s = DirectionFromAngles(polar, azimuth);
  return {s, AnglesInFrame(frame, s)};
}

// |beta - beta0|^2 of direction s from the incident ray k.
double BetaDistanceSquared(const Direction& s, const Direction& k) {
  // Beta is the pair (l, m) of direction cosines, so this is the squared distance between
  // projected directions.
  const double dl = s.l - k.l;
  const double dm = s.m - k.m;
  return dl * dl + dm * dm;
}

// A point toward direction s at (G, alpha) in the ray frame of `frame`.
FitPoint PointOf(int incidence, const RayFrame& frame, const Direction& s, double polar,
                 double azimuth, double value, double solidAngle, int row, int column) {
  // The azimuth is stored as its cosine and sine, converted from degrees with Deg.
  return FitPoint{incidence,
                  polar,
                  std::cos(azimuth * Deg),
                  std::sin(azimuth * Deg),
                  s,
                  BetaDistanceSquared(s, frame.k),
                  value,
                  solidAngle,
                  row,
                  column};
}

}  // namespace

FitPoint PointToward(const FitData& data, int index, const Direction& s) {
  const RayFrame& frame = data.incidences[index].frame;
  const FrameAngles ray = AnglesInFrame(frame, s);
  // Value and solid angle are 0 and row and column are −1, since the point has no grid cell.
  return PointOf(index, frame, s, ray.polar, ray.azimuth, 0.0, 0.0, -1, -1);
}

std::vector<double> CellSolidAngles(const std::vector<double>& polars,
                                    const std::vector<double>& azimuths) {
  const std::vector<double> edges = PolarEdges(polars);
  const std::vector<double> widths = AzimuthWidths(azimuths);
  std::vector<double> cells;
  cells.reserve(polars.size() * azimuths.size());
  for (std::size_t p = 0; p < polars.size(); ++p) {
    // The band is cos(lower edge) − cos(upper edge) times the width in radians. A row from 0 to 90
    // over the full turn gives 1 × 2π.
    const double band = std::cos(edges[p] * Deg) - std::cos(edges[p + 1] * Deg);
    // Row-major order, so cell p × columns + q matches the indexing in PointsOfScan.
    for (const double width : widths) cells.push_back(band * width * Deg);
  }
  return cells;
}

FitData PointsOfScan(const std::vector<tables::MeasuredIncidence>& incidences, DataFrame frame,
                     tables::Quantity quantity, const std::string& source,
                     const std::vector<std::vector<bool>>& present) {
  FitData data{source, {}, {}};
  // The points are counted first, so that they are allocated once, at their number.
  std::size_t count = 0;
  for (std::size_t i = 0; i < incidences.size(); ++i)
    count += present.empty() ? incidences[i].grid.values.size()
                             : static_cast<std::size_t>(
                                   std::count(present[i].begin(), present[i].end(), true));
  data.points.reserve(count);
  for (std::size_t i = 0; i < incidences.size(); ++i) {
    const auto& incidence = incidences[i];
    const auto& grid = incidence.grid;
    // Each incidence gets its own ray frame, built from its incident direction.
    const RayFrame rayFrame = MakeRayFrame(DirectionFromAngles(incidence.theta, incidence.phi));
    data.incidences.push_back(FitIncidence{tables::IncidenceName(incidence.theta, incidence.phi),
                                           incidence.theta, incidence.phi, rayFrame, grid.polars,
                                           grid.azimuths});
    const std::vector<double> cells = CellSolidAngles(grid.polars, grid.azimuths);
    for (std::size_t p = 0; p < grid.polars.size(); ++p)
      for (std::size_t q = 0; q < grid.azimuths.size(); ++q) {
        const std::size_t cell = p * grid.azimuths.size() + q;
        // Cells marked missing are skipped, so rows and columns of the points can have gaps.
        if (!present.empty() && !present[i][cell]) continue;
        const SampleDirection d =
            DirectionOfSample(rayFrame, frame, grid.polars[p], grid.azimuths[q]);
        double value = grid.values[cell];
        // Multiplying by |cos theta_s| turns a BSDF into intensity: a BSDF of 2 at theta_s = 60
        // gives 1.
        if (quantity == tables::Quantity::Bsdf) value *= std::fabs(d.s.n);
        data.points.push_back(PointOf(static_cast<int>(i), rayFrame, d.s, d.ray.polar,
                                      d.ray.azimuth, value, cells[cell], static_cast<int>(p),
                                      static_cast<int>(q)));
      }
  }
  return data;
}

FitData PointsOfProfiles(const tables::ProfileCurve& a, const tables::ProfileCurve* b,
                         const std::string& source) {
  const RayFrame normal = MakeRayFrame(DirectionFromAngles(0.0, 0.0));
  FitData data{source, {FitIncidence{"normal incidence", 0.0, 0.0, normal, {}, {}}}, {}};
  const auto addCurve = [&](const tables::ProfileCurve& curve, double azimuth, int column) {
    for (std::size_t i = 0; i < curve.angles.size(); ++i) {
      const double angle = curve.angles[i];
      // A negative angle is placed at |angle| on the opposite azimuth. For example, −20 on curve a
      // becomes G = 20 at PlusAAzimuth + 180.
      const double side = angle < 0.0 ? azimuth + BackwardPolarAngle : azimuth;
      const Direction s = DirectionInFrame(normal, std::fabs(angle), side);
      // The row is the sample's index in its curve, and the column marks the curve: 0 for a, 1 for
      // b.
      data.points.push_back(PointOf(0, normal, s, std::fabs(angle), side, curve.intensities[i], 0.0,
                                    static_cast<int>(i), column));
    }
  };
  addCurve(a, PlusAAzimuth, 0);
  if (b) addCurve(*b, PlusBAzimuth, 1);
  return data;
}

}  // namespace korvalin::fit
