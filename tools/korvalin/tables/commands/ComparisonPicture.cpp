/*
 * Draws a PNG that sets a comparison's measured points beside the table's density along one cut.
 * Points off the cut are dropped. The x range spans the points' signed angles and always includes
 * 0. The table's density, scaled by comparison.scale, is sampled at 601 evenly spaced angles
 * across that range. The y range runs from 0 to 1.1 times the highest point or curve value. The
 * curve is drawn before the marks, so the marks sit on top; the axes, legend, title and the RMS
 * line follow.
 */
#include "korvalin/tables/commands/ComparisonPicture.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/PlotDrawing.h"
#include "common/TurnAngles.h"
#include "korvalin/tables/commands/TableDensity.h"

namespace korvalin::tables {
namespace {

// Layout, in pixels, and text sizes, in points.
constexpr int PictureWidth = 760;
constexpr int PictureHeight = 520;
constexpr Box PlotBox{90, 70, 620, 370};
constexpr double TitleSize = 13.0;
constexpr double TitleMargin = 10.0;  // between the title and either edge
constexpr double LegendSize = 12.0;

// Room above the highest point or curve, as a fraction of it.
constexpr double HeadRoom = 1.1;
// Points of the tables' curve across the plot.
constexpr int CurvePoints = 601;

constexpr Colour DataColour{0.85, 0.33, 0.10};
constexpr Colour TableColour{0.0, 0.45, 0.70};

// The tables' density along the cut at a signed angle, scaled to the data.
double ScaledDensityAlongCut(const Comparison& comparison, const ScatterTable& table, Cut cut,
                             double angle) {
  // A negative angle is read as the same polar angle on the opposite side: the density is taken at
  // |angle| with the azimuth moved by BackwardPolarAngle.
  const double azimuth = CutAzimuth(cut) + (angle < 0.0 ? BackwardPolarAngle : 0.0);
  return comparison.scale * DensityPerSolidAngle(table, std::fabs(angle), azimuth);
}

void DrawLegend(cairo_t* cr) {
  // The legend sits 150 pixels in from the plot's right edge and 16 below its top, with the data
  // mark above the table curve.
  const double x = PlotBox.x + PlotBox.width - 150.0;
  const double y = PlotBox.y + 16.0;
  DrawPointMarks(cr, {x, y - 8.0, 20.0, 16.0}, {0, 1}, {0, 1}, {{0.5, 0.5}}, DataColour);
  DrawCurve(cr, {x, y + 12.0, 20.0, 16.0}, {0, 1}, {0, 1}, {{0.0, 0.5}, {1.0, 0.5}}, TableColour);
  SetColour(cr, Ink);
  DrawText(cr, "data", x + 28.0, y, LegendSize, 0.0, 0.5);
  DrawText(cr, "tables, scaled", x + 28.0, y + 20.0, LegendSize, 0.0, 0.5);
}

}  // namespace

ToolStatus DrawComparisonPicture(const Comparison& comparison, const ScatterTable& table, Cut cut,
                                 const std::string& path) {
  const char* cutName = cut == Cut::A ? "a" : "b";
  std::vector<PlotPoint> data;
  for (const auto& point : comparison.points)
    if (const auto angle = AngleAlongCut(point, cut)) data.push_back({*angle, point.value});
  if (data.empty())
    return ToolError{fmt::format("no point of {0} lies on the cut along {1} (toward +{1} and -{1})",
                                 comparison.label, cutName)};

  // Starting at 0 keeps G = 0 inside the range: points only at 2 to 10 degrees give [0, 10].
  double low = 0.0;
  double high = 0.0;
  double top = 0.0;
  for (const auto& point : data) {
    low = std::min(low, point.x);
    high = std::max(high, point.x);
    top = std::max(top, point.y);
  }
  // This holds only when every point lies at 0; the range then becomes [0, 1] so the axis has
  // width.
  if (!(high > low)) high = low + 1.0;
  std::vector<PlotPoint> curve;
  for (int k = 0; k < CurvePoints; ++k) {
    // k = 0 gives low and k = 600 gives high, in steps of (high - low) / 600.
    const double angle = low + (high - low) * k / (CurvePoints - 1);
    curve.push_back({angle, ScaledDensityAlongCut(comparison, table, cut, angle)});
    top = std::max(top, curve.back().y);
  }
  // A zero or NaN top is replaced by 1, so the y range is never empty.
  if (!(top > 0.0)) top = 1.0;
  const AxisRange xRange{low, high};
  const AxisRange yRange{0.0, HeadRoom * top};

  const Canvas canvas = WhiteCanvas(PictureWidth, PictureHeight);
  cairo_t* cr = canvas.context.get();
  DrawCurve(cr, PlotBox, xRange, yRange, curve, TableColour);
  DrawPointMarks(cr, PlotBox, xRange, yRange, data, DataColour);
  DrawAxes(cr, PlotBox, xRange, yRange,
           fmt::format("polar angle G from the ray, toward -{0} (left) and +{0} (right), degrees",
                       cutName),
           "intensity per solid angle");
  DrawLegend(cr);
  const double middle = PlotBox.x + PlotBox.width / 2.0;
  // The title is centred over the plot and kept to the picture's width less 10 pixels on each
  // side.
  DrawTitle(cr, comparison.label, middle, PlotBox.y - 40.0, TitleSize,
            PictureWidth - 2.0 * TitleMargin, 0.5);
  DrawText(cr,
           fmt::format("against table {}: RMS difference {:.2f}% of the peak",
                       comparison.tableNumber, 100.0 * comparison.rmsOfPeak),
           middle, PlotBox.y - 18.0, LegendSize, 0.5, 0.5);
  return WritePng(canvas, path);
}

}  // namespace korvalin::tables
