#include "korvalin/fit/ResidualPicture.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "common/PicturePaths.h"
#include "common/PlotDrawing.h"
#include "common/TurnAngles.h"
#include "korvalin/fit/FitSummary.h"

namespace korvalin::fit {
namespace {

// Layout, in pixels, and text sizes, in points.
constexpr int PictureWidth = 900;
constexpr int PictureHeight = 1060;
constexpr Box MapBox{90, 70, 640, 300};
constexpr Box BarBox{780, 70, 22, 300};
constexpr Box CutBox{90, 450, 700, 330};
constexpr Box StripBox{90, 850, 700, 140};
constexpr double TitleSize = 13.0;
constexpr double LegendSize = 12.0;

constexpr Colour DataColour{0.85, 0.33, 0.10};
constexpr Colour ModelColour{0.0, 0.45, 0.70};
// The cut across the plane of incidence.
constexpr Colour AcrossDataColour{0.0, 0.62, 0.45};
constexpr Colour AcrossModelColour{0.80, 0.47, 0.65};
constexpr Colour MissingColour{0.85, 0.85, 0.85};

// A point lies on the plane of incidence when it is at most this far off it, degrees.
constexpr double OnPlane = 0.5;
// The colour scale of the map spans this many robust spreads of the residuals either side of 0.
constexpr double MapSpanInSpreads = 3.0;
// The intensity axis of the cut spans at most this many decades below its top.
constexpr double DecadesShown = 8.0;
constexpr double SmallestMapSpan = 1e-3;
// Points of the model's curve across the cut.
constexpr int CurvePoints = 601;

// The unit normal of the plane of incidence, (-sin phi, cos phi, 0).
Direction PlaneNormal(const FitIncidence& incidence) {
  return {-std::sin(incidence.phi * Deg), std::cos(incidence.phi * Deg), 0.0};
}

// v x k: the direction in the plane of incidence square to the incident ray.
Direction InPlaneSquare(const FitIncidence& incidence) {
  const Direction v = PlaneNormal(incidence);
  const Direction& k = incidence.frame.k;
  return {v.m * k.n - v.n * k.m, v.n * k.l - v.l * k.n, v.l * k.m - v.m * k.l};
}

// A plane through the incident ray k: the points within OnPlane of it, at the
// signed angle atan2(s . along, s . k) from k.
struct CutPlane {
  Direction normal;
  Direction along;
  Colour data;
  Colour model;
  std::string name;
};

// The plane of incidence (angles positive away from the normal) and the plane
// across it through the incident ray (positive toward v, the plane of incidence's normal).
std::vector<CutPlane> CutPlanes(const FitIncidence& incidence) {
  return {{PlaneNormal(incidence), InPlaneSquare(incidence), DataColour, ModelColour,
           "plane of incidence"},
          {InPlaneSquare(incidence), PlaneNormal(incidence), AcrossDataColour, AcrossModelColour,
           "across it"}};
}

// The signed angle of s from k in the cut, degrees, or nothing when s lies off it.
std::optional<double> AngleInCut(const CutPlane& cut, const Direction& k, const Direction& s) {
  if (std::fabs(Dot(s, cut.normal)) > std::sin(OnPlane * Deg)) return std::nullopt;
  return std::atan2(Dot(s, cut.along), Dot(s, k)) * InverseDeg;
}

// The range of an axis of grid values drawn as equal cells: half a step beyond each end.
AxisRange CellRange(const std::vector<double>& values) {
  if (values.size() < 2) return {values.front() - 0.5, values.front() + 0.5};
  const double step = (values.back() - values.front()) / static_cast<double>(values.size() - 1);
  return {values.front() - 0.5 * step, values.back() + 0.5 * step};
}

void DrawMap(cairo_t* cr, const FitIncidence& incidence, const FitOutcome& outcome, int index,
             double span) {
  const auto& polars = incidence.gridPolars;
  const auto& azimuths = incidence.gridAzimuths;
  if (polars.empty()) {
    DrawText(cr, "a profile has no grid to map", MapBox.x + MapBox.width / 2,
             MapBox.y + MapBox.height / 2, LegendSize, 0.5, 0.5);
    return;
  }
  const std::vector<double> cells = ResidualCells(outcome, index, polars.size(), azimuths.size());
  const auto rows = static_cast<int>(polars.size());
  const auto columns = static_cast<int>(azimuths.size());
  const Surface image = ColourImage(columns, rows, [&](int column, int row) {
    const double r = cells[static_cast<std::size_t>(rows - 1 - row) * azimuths.size() + column];
    if (std::isnan(r)) return MissingColour;
    return ScaleColour(std::clamp(0.5 + 0.5 * r / span, 0.0, 1.0));
  });
  DrawImage(cr, image.get(), MapBox);
  DrawAxes(cr, MapBox, CellRange(azimuths), CellRange(polars),
           "azimuth of the data's grid (degrees)", "polar angle of the data's grid (degrees)");
  DrawColourBar(
      cr, BarBox,
      {{0.0, fmt::format("{:.3g}", -span)}, {0.5, "0"}, {1.0, fmt::format("{:.3g}", span)}},
      "ln(data / fit)");
  // The key of the grey cells, under the bar.
  const double keyX = BarBox.x - 50.0;
  const double keyY = BarBox.y + BarBox.height + 10.0;
  SetColour(cr, MissingColour);
  cairo_rectangle(cr, keyX, keyY, 14.0, 14.0);
  cairo_fill(cr);
  SetColour(cr, Ink);
  DrawText(cr, "no point fitted", keyX + 20.0, keyY + 7.0, LegendSize, 0.0, 0.5);
  DrawText(cr, "(removed or absent)", keyX + 20.0, keyY + 21.0, LegendSize, 0.0, 0.5);
}

// The data and residuals of the fitted points on the plane of incidence, as (angle, log10 value)
// and (angle, residual).
struct CutPoints {
  std::vector<PlotPoint> data;
  std::vector<PlotPoint> residuals;
};

CutPoints PointsOnCut(const FitData& data, const FitOutcome& outcome, int index,
                      const CutPlane& plane) {
  CutPoints cut;
  const auto& points = outcome.problem.points;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].incidence != index) continue;
    const auto angle = AngleInCut(plane, data.incidences[index].frame.k, points[i].s);
    if (!angle) continue;
    cut.data.push_back({*angle, std::log10(points[i].value)});
    cut.residuals.push_back({*angle, -outcome.result.residuals[i]});
  }
  return cut;
}

// log10 of the model along the cut from `low` to `high` degrees, where it is above 0.
std::vector<PlotPoint> ModelOnCut(const FitData& data, const FitOutcome& outcome, int index,
                                  const CutPlane& plane, double low, double high) {
  const Direction& u = plane.along;
  const Direction& k = data.incidences[index].frame.k;
  std::vector<PlotPoint> curve;
  for (int j = 0; j < CurvePoints; ++j) {
    const double t = low + (high - low) * j / (CurvePoints - 1);
    const double c = std::cos(t * Deg);
    const double s = std::sin(t * Deg);
    const Direction d{c * k.l + s * u.l, c * k.m + s * u.m, c * k.n + s * u.n};
    const double model = FittedIntensity(outcome, PointToward(data, index, d));
    if (model > 0.0) curve.push_back({t, std::log10(model)});
  }
  return curve;
}

// The range of the values of one coordinate of the points, widened where it is empty or flat.
AxisRange RangeOf(const std::vector<PlotPoint>& points, double PlotPoint::*coordinate,
                  AxisRange fallback) {
  if (points.empty()) return fallback;
  double low = points.front().*coordinate;
  double high = low;
  for (const auto& p : points) {
    low = std::min(low, p.*coordinate);
    high = std::max(high, p.*coordinate);
  }
  if (!(high > low)) return {low - 1.0, high + 1.0};
  const double margin = 0.05 * (high - low);
  return {low - margin, high + margin};
}

// The points whose y lies within the range (point marks are not clipped to their plot).
std::vector<PlotPoint> WithinRange(const std::vector<PlotPoint>& points, const AxisRange& range) {
  std::vector<PlotPoint> within;
  for (const auto& p : points)
    if (p.y >= range.low && p.y <= range.high) within.push_back(p);
  return within;
}

// One legend entry: a point mark or a line, and its label.
void DrawLegendEntry(cairo_t* cr, double x, double y, const Colour& colour, bool mark,
                     const std::string& label) {
  const Box box{x, y, 20.0, 16.0};
  if (mark)
    DrawPointMarks(cr, box, {0, 1}, {0, 1}, {{0.5, 0.5}}, colour);
  else
    DrawCurve(cr, box, {0, 1}, {0, 1}, {{0.0, 0.5}, {1.0, 0.5}}, colour);
  SetColour(cr, Ink);
  DrawText(cr, label, x + 28.0, y + 8.0, LegendSize, 0.0, 0.5);
}

// The data and the model along each cut through the incident ray, and their residuals.
void DrawCuts(cairo_t* cr, const FitData& data, const FitOutcome& outcome, int index) {
  const std::vector<CutPlane> planes = CutPlanes(data.incidences[index]);
  std::vector<CutPoints> cuts;
  std::vector<PlotPoint> allData;
  std::vector<PlotPoint> allResiduals;
  for (const auto& plane : planes) {
    cuts.push_back(PointsOnCut(data, outcome, index, plane));
    allData.insert(allData.end(), cuts.back().data.begin(), cuts.back().data.end());
    allResiduals.insert(allResiduals.end(), cuts.back().residuals.begin(),
                        cuts.back().residuals.end());
  }
  const AxisRange angles = RangeOf(allData, &PlotPoint::x, {-90.0, 90.0});
  std::vector<std::vector<PlotPoint>> models;
  std::vector<PlotPoint> both = allData;
  for (const auto& plane : planes) {
    models.push_back(ModelOnCut(data, outcome, index, plane, angles.low, angles.high));
    both.insert(both.end(), models.back().begin(), models.back().end());
  }
  AxisRange values = RangeOf(both, &PlotPoint::y, {-1.0, 1.0});
  values.low = std::max(values.low, values.high - DecadesShown);
  for (std::size_t c = 0; c < planes.size(); ++c) {
    DrawCurve(cr, CutBox, angles, values, models[c], planes[c].model);
    DrawPointMarks(cr, CutBox, angles, values, WithinRange(cuts[c].data, values), planes[c].data);
  }
  DrawAxes(cr, CutBox, angles, values, "", "log10 intensity");
  const double legendX = CutBox.x + CutBox.width - 200.0;
  for (std::size_t c = 0; c < planes.size(); ++c) {
    const double y = CutBox.y + 8.0 + 40.0 * static_cast<double>(c);
    DrawLegendEntry(cr, legendX, y, planes[c].data, true, "data, " + planes[c].name);
    DrawLegendEntry(cr, legendX, y + 20.0, planes[c].model, false, "fit, " + planes[c].name);
  }
  if (allData.empty())
    DrawText(cr, "no data point lies on either cut", CutBox.x + CutBox.width / 2,
             CutBox.y + 20.0, LegendSize, 0.5, 0.5);

  const AxisRange spread = RangeOf(allResiduals, &PlotPoint::y, {-1.0, 1.0});
  const double reach = std::max(SmallestMapSpan, spread.high);
  const double lowest = std::min(-reach, spread.low);
  const AxisRange residualRange{lowest, std::max(reach, -lowest)};
  DrawCurve(cr, StripBox, angles, residualRange, {{angles.low, 0.0}, {angles.high, 0.0}}, Ink);
  for (std::size_t c = 0; c < planes.size(); ++c)
    DrawPointMarks(cr, StripBox, angles, residualRange, cuts[c].residuals, planes[c].data);
  DrawAxes(cr, StripBox, angles, residualRange,
           "angle from the incident ray, degrees (plane of incidence: + away from the normal; "
           "across: + toward phi_in + 90)",
           "ln(data / fit)");
}

}  // namespace

std::optional<double> AngleInPlaneOfIncidence(const FitIncidence& incidence, const Direction& s) {
  return AngleInCut(CutPlanes(incidence).front(), incidence.frame.k, s);
}

std::vector<double> ResidualCells(const FitOutcome& outcome, int index, std::size_t rows,
                                  std::size_t columns) {
  std::vector<double> cells(rows * columns, std::nan(""));
  const auto& points = outcome.problem.points;
  for (std::size_t i = 0; i < points.size(); ++i)
    if (points[i].incidence == index && points[i].row >= 0)
      cells[static_cast<std::size_t>(points[i].row) * columns +
            static_cast<std::size_t>(points[i].column)] = -outcome.result.residuals[i];
  return cells;
}

ToolStatus DrawResidualPicture(const FitData& data, const FitOutcome& outcome, int index,
                               const std::string& path) {
  const FitIncidence& incidence = data.incidences[index];
  const ResidualFigures figures = ResidualFiguresOf(outcome);
  const double span =
      std::max(SmallestMapSpan, MapSpanInSpreads * RobustSpread(outcome.result.residuals));
  const Canvas canvas = WhiteCanvas(PictureWidth, PictureHeight);
  cairo_t* cr = canvas.context.get();
  SetColour(cr, Ink);
  DrawTitle(cr,
            fmt::format("{} {}: {} fit", data.source, incidence.name,
                        ShapeName(outcome.problem.layout.shape)),
            PictureWidth / 2.0, 22.0, TitleSize, PictureWidth - 20.0, 0.5);
  DrawText(cr,
           fmt::format("residuals ln(data / fit): RMS {:.4f} over every incidence", figures.rmsLog),
           PictureWidth / 2.0, 44.0, LegendSize, 0.5, 0.5);
  DrawMap(cr, incidence, outcome, index, span);
  SetColour(cr, Ink);
  DrawText(cr, "the cuts through the incident ray: along the plane of incidence and across it",
           PictureWidth / 2.0, CutBox.y - 30.0, TitleSize, 0.5, 0.5);
  DrawCuts(cr, data, outcome, index);
  return WritePng(canvas, path);
}

std::string ResidualPicturePath(const std::string& png, const FitIncidence& incidence) {
  return PicturePathOf(png, fmt::format("{}-{}", incidence.theta, incidence.phi));
}

}  // namespace korvalin::fit
