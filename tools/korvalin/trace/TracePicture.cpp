/*
 * Draws a trace as one PNG: a title band, then one row per incidence with a bold title and either
 * a "no ray scattered" note or two panels. The panels are a heat map of the scattered directions'
 * cosines, with its colour bar and the incident direction marked, and a polar-angle histogram
 * setting the traced rays against the tables and, when there is one, a target. WriteTracePicture
 * sizes the canvas from the number of results and works out one cosine extent shared by every row.
 * It then draws each row at its offset. PolarBarsOf is the one step that turns polar cells into
 * per-degree bars, and the histogram drawing goes through it.
 */
#include "korvalin/trace/TracePicture.h"

#include <cairo.h>
#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/PlotDrawing.h"
#include "korvalin/trace/TraceReport.h"

namespace korvalin::trace {
namespace {

constexpr double PictureWidth = 1200.0;
constexpr double TitleHeight = 50.0;
constexpr double TitleMargin = 10.0;  // between the title and either edge
// Every row takes RowHeight pixels, and each panel's Box is given from the row's top and shifted
// down by InRow.
constexpr double RowHeight = 440.0;
constexpr double PanelTop = 45.0;  // from the top of a row
constexpr double PanelHeight = 340.0;
// The heat map's box is square, so l′ and m′ share one scale across the same [-extent, extent]
// range.
const Box HeatMapPlace{90.0, PanelTop, PanelHeight, PanelHeight};
const Box ColourBarPlace{450.0, PanelTop, 16.0, PanelHeight};
const Box HistogramPlace{610.0, PanelTop, 560.0, PanelHeight};
constexpr double TargetHistogramBins = 60.0;
constexpr double CurveFloor =
    1e-5;  // expected probability per cell below which the curve is not drawn out
const Colour BarColour{0.55, 0.70, 0.90};
const Colour CurveColour{0.80, 0.15, 0.10};
const Colour TargetColour{0.20, 0.20, 0.20};

// Only y moves, by the row's top, so the same places serve every row.
Box InRow(const Box& place, double rowTop) {
  return {place.x, place.y + rowTop, place.width, place.height};
}

// ---- Heat map of (l', m') ------------------------------------------------------

// The first cosine cell of the square [-extent, extent] and the cells along its side.
struct CosineWindow {
  int first;
  int cells;
};

// The window is centred in the histogram by integer division. For instance, with cells 0.01 wide
// and 200 in all, an extent of 0.1 gives 20 cells starting at cell 90.
CosineWindow WindowOf(double extent) {
  const int cells = static_cast<int>(std::lround(2.0 * extent / CosineCellWidth));
  return {(CosineCellCount - cells) / 2, cells};
}

// Scans only the window, so the colour scale follows what is shown; it gives 0 when every shown
// cell is empty, and DrawHeatMap then draws no image.
double LargestCount(const CosineHistogram& histogram, const CosineWindow& window) {
  double largest = 0.0;
  for (int m = window.first; m < window.first + window.cells; ++m)
    for (int l = window.first; l < window.first + window.cells; ++l)
      largest = std::max(largest, histogram.at(l, m));
  return largest;
}

// One pixel per cell, m' (toward +y) upward, on decades below the fullest
// cell; empty cells white.
Surface HeatMapImage(const CosineHistogram& histogram, const CosineWindow& window, double largest) {
  // Image rows count downward, so row r reads cell first + cells − 1 − r, putting the largest m′
  // at the top, while columns map straight to l.
  return ColourImage(window.cells, window.cells, [&](int column, int row) {
    const double count = histogram.at(window.first + column, window.first + window.cells - 1 - row);
    return LogScaleColour(count, largest);
  });
}

// Maps (l, m) from [-extent, extent] onto the box, with y inverted as in HeatMapImage so +m is up;
// l = m = 0 lands at the box's centre, marked by a cross 12 pixels across.
void DrawIncidentMark(cairo_t* cr, const Box& box, double extent, const Direction& incident) {
  const double x = box.x + (incident.l + extent) / (2.0 * extent) * box.width;
  const double y = box.y + (extent - incident.m) / (2.0 * extent) * box.height;
  SetColour(cr, CurveColour);
  cairo_set_line_width(cr, 1.5);
  cairo_move_to(cr, x - 6.0, y);
  cairo_line_to(cr, x + 6.0, y);
  cairo_move_to(cr, x, y - 6.0);
  cairo_line_to(cr, x, y + 6.0);
  cairo_stroke(cr);
  DrawText(cr, "+ incident direction", box.x + 6.0, box.y + 6.0, 11.0);
}

// The colour bar of the heat map: decades below the fullest cell, whose count it names.
void DrawCountBar(cairo_t* cr, const Box& box, double largest) {
  DrawColourBar(cr, box, LogScaleMarks(),
                fmt::format("rays per cell / the fullest ({:.0f}); white: none", largest));
}

void DrawHeatMap(cairo_t* cr, const IncidenceResult& result, double extent, double rowTop) {
  const Box box = InRow(HeatMapPlace, rowTop);
  const CosineWindow window = WindowOf(extent);
  const double largest = LargestCount(result.directions, window);
  // An all-empty window draws no image, leaving the panel white, but the axes, mark and colour bar
  // are still drawn.
  if (largest > 0.0) {
    DrawImage(cr, HeatMapImage(result.directions, window, largest).get(), box);
  }
  DrawAxes(cr, box, {-extent, extent}, {-extent, extent},
           "l′: direction cosine toward +x (right) and −x (left)",
           "m′: direction cosine toward +y (up) and −y");
  DrawIncidentMark(cr, box, extent,
                   DirectionFromAngles(result.incidence.theta, result.incidence.phi));
  // At least 1, so the bar always names a nonzero count even when no ray fell in the window.
  DrawCountBar(cr, InRow(ColourBarPlace, rowTop), std::max(largest, 1.0));
}

// ---- Polar-angle histogram ---------------------------------------------------------

// The polar range to show: up to the last cell holding a traced ray or an
// expected probability worth drawing, rounded up to 5 degrees.
double PolarRangeShown(const IncidenceResult& result) {
  // last starts at 0, so at least the first cell's span is shown.
  int last = 0;
  for (int p = 0; p < PolarCellCount; ++p)
    if (result.tracedPolar[p] > 0.0 || result.expectedPolar[p] > CurveFloor) last = p;
  // The 1e-9 nudge makes a range ending exactly on a 5° step go to the next one: a last cell
  // ending at 12.3° gives 15°, and one ending at exactly 10° also gives 15°. PolarAngleLimit caps
  // the result.
  return std::min(PolarAngleLimit, 5.0 * std::ceil((PolarCellStart(last + 1) + 1e-9) / 5.0));
}

// Polar cells per histogram bar: about TargetHistogramBins bars over the range.
int CellsPerBar(double range) {
  // For instance, a 30° range with 0.1° cells gives 30 / 60 / 0.1 = 5 cells per bar, so bars of
  // 0.5°; the result is never below one cell.
  return std::max(1, static_cast<int>(std::lround(range / TargetHistogramBins / PolarCellWidth)));
}

// Cells summed into bars of `cellsPerBar`, per degree of a total of `total`.
std::vector<double> PerDegreeBars(const std::vector<double>& cells, double total, int cellsPerBar,
                                  int cellsShown) {
  // The bar count rounds up, so a last bar holding fewer cells still gets the full bar width.
  std::vector<double> heights((cellsShown + cellsPerBar - 1) / cellsPerBar, 0.0);
  // Empty cells (no target) give an empty vector, which the drawing reads as absent. A zero or NaN
  // total gives zero bars of the right length, since !(total > 0) also catches NaN.
  if (cells.empty() || !(total > 0.0)) return cells.empty() ? std::vector<double>{} : heights;
  // Dividing by the bar's width in degrees and by the total makes each height a fraction per
  // degree, so height × width is the bar's share.
  const double perDegree = 1.0 / (cellsPerBar * PolarCellWidth * total);
  // Needs cells to hold at least cellsShown entries.
  for (int p = 0; p < cellsShown; ++p) heights[p / cellsPerBar] += cells[p] * perDegree;
  return heights;
}

// The tops of the bars as one stepped line, bar by bar.
void DrawSteps(cairo_t* cr, const std::vector<double>& heights, double width,
               const std::function<double(double)>& x, const std::function<double(double)>& y) {
  // Starts on the baseline at 0, then for each bar rises or falls to its height and runs across
  // its width; the line ends on top of the last bar without coming back down.
  cairo_move_to(cr, x(0.0), y(0.0));
  for (std::size_t i = 0; i < heights.size(); ++i) {
    cairo_line_to(cr, x(i * width), y(heights[i]));
    cairo_line_to(cr, x((i + 1) * width), y(heights[i]));
  }
  cairo_stroke(cr);
}

// The legend sits 150 pixels in from the box's right edge, with swatches 19 pixels apart matching
// the text rows at 5, 24 and 43.
void DrawLegend(cairo_t* cr, const Box& box, bool withTarget) {
  const double x = box.x + box.width - 150.0;
  const double y = box.y + 12.0;
  SetColour(cr, BarColour);
  cairo_rectangle(cr, x, y, 18.0, 10.0);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2.0);
  const double dashes[] = {5.0, 4.0};
  for (const auto& [colour, row] : {std::pair{CurveColour, 1}, std::pair{TargetColour, 2}}) {
    // The target's swatch, dashed like its steps, is drawn only when a target was traced.
    if (row == 2 && !withTarget) continue;
    SetColour(cr, colour);
    if (row == 2) cairo_set_dash(cr, dashes, 2, 0.0);
    cairo_move_to(cr, x, y + 5.0 + 19.0 * row);
    cairo_line_to(cr, x + 18.0, y + 5.0 + 19.0 * row);
    cairo_stroke(cr);
    // The dash is cleared after every stroke so later lines are solid.
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }
  SetColour(cr, Ink);
  DrawText(cr, "traced rays", x + 26.0, y + 5.0, 12.0, 0.0, 0.5);
  DrawText(cr, "tables, same bars", x + 26.0, y + 24.0, 12.0, 0.0, 0.5);
  if (withTarget) DrawText(cr, "target, same bars", x + 26.0, y + 43.0, 12.0, 0.0, 0.5);
}

void DrawHistogram(cairo_t* cr, const IncidenceResult& result, double rowTop) {
  const Box box = InRow(HistogramPlace, rowTop);
  const double range = PolarRangeShown(result);
  // The shown range in whole polar cells; the bars and the x axis both span this range.
  const int cellsShown = static_cast<int>(std::lround(range / PolarCellWidth));
  const int cellsPerBar = CellsPerBar(range);
  const PolarBars histogram = PolarBarsOf(result, cellsPerBar, cellsShown);
  const std::vector<double>& bars = histogram.traced;
  double top = 0.0;
  for (const auto* heights : {&histogram.traced, &histogram.tables, &histogram.target})
    for (double height : *heights) top = std::max(top, height);
  // The y scale fits the tallest of all three series, with 10% headroom above it.
  top *= 1.1;
  const auto x = [&](double polar) { return box.x + box.width * polar / range; };
  const auto y = [&](double density) { return box.y + box.height * (1.0 - density / top); };

  SetColour(cr, BarColour);
  // All the bars are added to one path and filled together.
  for (std::size_t i = 0; i < bars.size(); ++i) {
    const double from = i * cellsPerBar * PolarCellWidth;
    cairo_rectangle(cr, x(from), y(bars[i]), x(from + cellsPerBar * PolarCellWidth) - x(from),
                    y(0.0) - y(bars[i]));
  }
  cairo_fill(cr);
  cairo_set_line_width(cr, 2.0);
  SetColour(cr, CurveColour);
  DrawSteps(cr, histogram.tables, histogram.width, x, y);
  if (!histogram.target.empty()) {
    // Dashed over the tables' steps, so that both show where they agree.
    const double dashes[] = {5.0, 4.0};
    SetColour(cr, TargetColour);
    cairo_set_dash(cr, dashes, 2, 0.0);
    DrawSteps(cr, histogram.target, histogram.width, x, y);
    cairo_set_dash(cr, nullptr, 0, 0.0);
  }
  DrawAxes(cr, box, {0.0, range}, {0.0, top},
           fmt::format("polar angle G from the incident ray, degrees (bars of {:g}°)",
                       histogram.width),
           "fraction of scattered rays per degree");
  DrawLegend(cr, box, !histogram.target.empty());
}

// ---- Rows and page --------------------------------------------------------------

std::string RowTitle(const IncidenceResult& result) {
  // A NaN p-value marks an untested incidence.
  std::string fit =
      std::isnan(result.fit.pValue) ? "not tested" : fmt::format("p = {:.3g}", result.fit.pValue);
  return fmt::format("incidence {}: {} rays, {:.2f}% refused, chi-square {}",
                     DescribeIncidence(result.incidence), result.rays,
                     100.0 * result.refusedFraction, fit);
}

void DrawRow(cairo_t* cr, const IncidenceResult& result, double extent, double rowTop) {
  SetColour(cr, Ink);
  // The title is bold, and the font is set back to normal before anything else in the row.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  DrawText(cr, RowTitle(result), HeatMapPlace.x, rowTop + 12.0, 15.0);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  // Without scattered rays the row shows only its title and this note, and the panels' space stays
  // blank.
  if (result.scatteredRays == 0) {
    DrawText(cr, "no ray scattered", PictureWidth / 2.0, rowTop + RowHeight / 2.0, 15.0, 0.5, 0.5);
    return;
  }
  DrawHeatMap(cr, result, extent, rowTop);
  DrawHistogram(cr, result, rowTop);
}

// One extent for every heat map, so that they compare at a glance.
double CommonExtent(const std::vector<IncidenceResult>& results) {
  // Starting at 0.1 keeps the shared extent from falling below 0.1; otherwise it is the widest
  // CosineExtent of any result.
  double extent = 0.1;
  for (const IncidenceResult& result : results)
    extent = std::max(extent, CosineExtent(result.directions));
  return extent;
}

}  // namespace

PolarBars PolarBarsOf(const IncidenceResult& result, int cellsPerBar, int cellsShown) {
  // Traced counts are divided by the scattered rays to become fractions; the tables' and the
  // target's cells get a total of 1, so they are taken as fractions already. The bar width is
  // cellsPerBar cells in degrees.
  return {cellsPerBar * PolarCellWidth,
          PerDegreeBars(result.tracedPolar, static_cast<double>(result.scatteredRays),
                        cellsPerBar, cellsShown),
          PerDegreeBars(result.expectedPolar, 1.0, cellsPerBar, cellsShown),
          PerDegreeBars(result.targetPolar, 1.0, cellsPerBar, cellsShown)};
}

ToolStatus WriteTracePicture(const std::string& path, const std::string& title,
                             const std::vector<IncidenceResult>& results) {
  // 50 pixels of title plus 440 per incidence; no results leave only the title band.
  const double height = TitleHeight + RowHeight * results.size();
  const Canvas canvas = WhiteCanvas(static_cast<int>(PictureWidth), static_cast<int>(height));
  cairo_t* cr = canvas.context.get();
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  // The title is drawn bold and kept within TitleMargin of both edges; DrawRow then sets its own
  // font.
  DrawTitle(cr, title, PictureWidth / 2.0, 16.0, 17.0, PictureWidth - 2.0 * TitleMargin);
  const double extent = CommonExtent(results);
  for (std::size_t i = 0; i < results.size(); ++i)
    DrawRow(cr, results[i], extent, TitleHeight + RowHeight * i);
  return WritePng(canvas, path);
}

}  // namespace korvalin::trace
