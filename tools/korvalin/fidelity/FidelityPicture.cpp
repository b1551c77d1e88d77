/*
 * Draws one node's fidelity picture on a 1000 by 900 canvas: a bold title, two lines of figures,
 * then four panels, namely the target's light, the tables' light, their ratio, and the two
 * densities of G. ExtentOf fixes one half-width shared by all maps and by the G axis. The two
 * light maps and the ratio's faint threshold all scale from the target's brightest cell, so the
 * tables' light is read against the target's. When the target has no light the three maps are
 * skipped and only the density panel is drawn.
 */
#include "korvalin/fidelity/FidelityPicture.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

#include "common/PlotDrawing.h"

namespace korvalin::fidelity {
namespace {

// Layout, in pixels, and text sizes, in points.
constexpr int PictureWidth = 1000;
constexpr int PictureHeight = 900;
constexpr double TitleMargin = 10.0;  // between a title and either edge
constexpr double TitleSize = 16.0;
constexpr double SubtitleSize = 12.0;
constexpr double PanelTitleSize = 13.0;
constexpr double PlotSize = 320.0;
constexpr Box PlotBoxes[] = {{90, 110, PlotSize, PlotSize},
                             {570, 110, PlotSize, PlotSize},
                             {90, 530, PlotSize, PlotSize},
                             {570, 530, PlotSize, PlotSize}};
constexpr double ColourBarGap = 12.0;
constexpr double ColourBarWidth = 16.0;

// Decades of light below the target's brightest cell that the maps show.
constexpr int LightDecades = FaintLightDecades;
// Decades either way that the ratio map shows.
constexpr int RatioDecades = 2;
// Decades of the density of G below its peak in the lowest panel.
constexpr int PolarDecades = 7;
// The maps reach past the tables' last entry and where the target keeps all
// but this share of its light, by a twentieth, in steps of 5 degrees.
constexpr double TargetShown = 1e-6;
constexpr double ExtentStep = 5.0;

constexpr Colour TargetColour{0.85, 0.33, 0.10};
constexpr Colour TablesColour{0.0, 0.45, 0.70};

// The half-width of the maps and the end of the G axis, degrees.
double ExtentOf(const TargetScatter& target, double lastEntry) {
  // The reach is the larger of P[100] and the angle below which the target keeps all but
  // TargetShown of its light.
  const double reach =
      std::max(lastEntry, tables::QuantileOfCurve(target.polar, 1.0 - TargetShown));
  // A reach of 37 degrees gives 1.05 × 37 = 38.85, then 38.85 / 5 = 7.77, rounded up to 8 steps,
  // so 40 degrees; the result never exceeds ProjectedExtent.
  return std::min(ProjectedExtent, ExtentStep * std::ceil(1.05 * reach / ExtentStep));
}

// The cell under pixel (column, row) of a map `cells` wide spanning [-extent, extent].
int CellUnder(int column, int row, double extent) {
  // Pixel column 0 is the cell at −extent, and pixel row 0 is the highest cell row below +extent,
  // so +b is up and +a is to the right, as the axis labels say.
  const int first = ProjectedIndexOf(-extent);
  const int top = ProjectedIndexOf(extent) - 1;
  return ProjectedCellOf(first + column, top - row);
}

// A map of the light per cell on decades below `peak`; empty cells white.
Surface LightImage(const ProjectedCells& cells, double peak, double extent) {
  // One pixel per cell: the side is the map's width in degrees times cells per degree, rounded.
  const int side = static_cast<int>(std::lround(2.0 * extent * ProjectedCellsPerDegree));
  return ColourImage(side, side, [&](int column, int row) {
    return LogScaleColour(cells[CellUnder(column, row, extent)], peak, LightDecades);
  });
}

// A map of log10(tables / target), white where neither has light worth showing.
Surface RatioImage(const TablesScatter& tables, const TargetScatter& target, double peak,
                   double extent) {
  const int side = static_cast<int>(std::lround(2.0 * extent * ProjectedCellsPerDegree));
  // faint is the bottom of the light maps' scale, LightDecades decades below the target's peak; a
  // cell where both fall below it is left white.
  const double faint = peak * std::pow(10.0, -LightDecades);
  return ColourImage(side, side, [&](int column, int row) {
    const int cell = CellUnder(column, row, extent);
    const double drawn = tables.cells[cell];
    const double wanted = target.cells[cell];
    if (drawn < faint && wanted < faint) return Paper;
    // A cell lit by only one side is pinned to an end of the scale: no drawn light gives
    // −RatioDecades, no wanted light +RatioDecades.
    const double ratio = drawn <= 0.0    ? -RatioDecades
                         : wanted <= 0.0 ? RatioDecades
                                         : std::log10(drawn / wanted);
    // The ratio maps from [−2, 2] decades onto [0, 1]: equal light gives 0.5, and drawn light ten
    // times the wanted gives 0.5 + 1/4 = 0.75.
    return ScaleColour(0.5 + ratio / (2.0 * RatioDecades));
  });
}

// Gives decades + 1 evenly spaced marks from 0 to 1 labelled d − offset; the ratio bar's
// DecadeMarks(4, 2) labels them −2 through 2.
std::vector<ScaleMark> DecadeMarks(int decades, int offset) {
  std::vector<ScaleMark> marks;
  for (int d = 0; d <= decades; ++d)
    marks.push_back({static_cast<double>(d) / decades, fmt::format("{}", d - offset)});
  return marks;
}

void DrawMap(cairo_t* cr, const Box& box, cairo_surface_t* image, double extent,
             const std::string& title) {
  DrawImage(cr, image, box);
  DrawAxes(cr, box, {-extent, extent}, {-extent, extent},
           "G from the ray toward +a (right) and −a, degrees",
           "G from the ray toward +b (up) and −b, degrees");
  DrawText(cr, title, box.x + box.width / 2.0, box.y - 10.0, PanelTitleSize, 0.5, 1.0);
}

Box BarBeside(const Box& box) {
  return {box.x + box.width + ColourBarGap, box.y, ColourBarWidth, box.height};
}

// log10 of the probability per degree of G in each quarter degree up to `extent`, for both.
struct PolarCurves {
  std::vector<PlotPoint> tables;
  std::vector<PlotPoint> target;
};

PolarCurves PolarDensities(const TablesScatter& tables, const TargetScatter& target,
                           double extent) {
  // Each bin is one cell width of G, running from 0 up to extent.
  const int bins = static_cast<int>(std::lround(extent * ProjectedCellsPerDegree));
  std::vector<double> drawn(bins, 0.0);
  for (const PolarStep& step : tables.polar) {
    // Truncation puts each step in the bin holding its angle; steps at or beyond the extent fall
    // outside the bins and are dropped.
    const int bin = static_cast<int>(step.polar * ProjectedCellsPerDegree);
    if (bin < bins) drawn[bin] += step.probability;
  }
  PolarCurves curves;
  for (int b = 0; b < bins; ++b) {
    const double low = b * ProjectedCellWidth;
    const double centre = low + 0.5 * ProjectedCellWidth;
    // The target's probability in the bin is the difference of its cumulative at the bin's two
    // edges.
    const double wanted = tables::CumulativeAt(target.polar, low + ProjectedCellWidth) -
                          tables::CumulativeAt(target.polar, low);
    // Empty bins are left out of a curve, since their log10 would be minus infinity; dividing by
    // the cell width turns a bin's probability into probability per degree.
    if (drawn[b] > 0.0)
      curves.tables.push_back({centre, std::log10(drawn[b] / ProjectedCellWidth)});
    if (wanted > 0.0) curves.target.push_back({centre, std::log10(wanted / ProjectedCellWidth)});
  }
  return curves;
}

void DrawPolarPanel(cairo_t* cr, const Box& box, const TablesScatter& tables,
                    const TargetScatter& target, double extent) {
  const PolarCurves curves = PolarDensities(tables, target, extent);
  // top is the highest point of either curve, never below −PolarDecades.
  double top = -PolarDecades;
  for (const auto* curve : {&curves.tables, &curves.target})
    for (const PlotPoint& point : *curve) top = std::max(top, point.y);
  const AxisRange xRange{0.0, extent};
  // The y axis spans PolarDecades decades below the rounded-up top, with 0.2 of headroom: a top of
  // −1.3 gives [−8, −0.8].
  const AxisRange yRange{std::ceil(top) - PolarDecades, std::ceil(top) + 0.2};
  // The target goes first so the tables' curve lies over it where they meet.
  DrawCurve(cr, box, xRange, yRange, curves.target, TargetColour);
  DrawCurve(cr, box, xRange, yRange, curves.tables, TablesColour);
  DrawAxes(cr, box, xRange, yRange, "polar angle from the ray, G (degrees)",
           "log10 probability per degree");
  DrawText(cr, "density of G", box.x + box.width / 2.0, box.y - 10.0, PanelTitleSize, 0.5, 1.0);
  // A legend in the panel's top right: a short line sample in each colour, labelled beside it.
  const double x = box.x + box.width - 110.0;
  DrawCurve(cr, {x, box.y + 8.0, 20.0, 16.0}, {0, 1}, {0, 1}, {{0.0, 0.5}, {1.0, 0.5}},
            TargetColour);
  DrawCurve(cr, {x, box.y + 28.0, 20.0, 16.0}, {0, 1}, {0, 1}, {{0.0, 0.5}, {1.0, 0.5}},
            TablesColour);
  SetColour(cr, Ink);
  DrawText(cr, "target", x + 28.0, box.y + 16.0, 12.0, 0.0, 0.5);
  DrawText(cr, "tables", x + 28.0, box.y + 36.0, 12.0, 0.0, 0.5);
}

// Shares print as percent; the cut comes from CutOfWholeTarget, which combines the light beyond 86
// degrees with the share beyond P[100].
std::string FiguresLine(const FidelityFigures& f) {
  return fmt::format(
      "TV {:.4f}   stray light {:.3f}%   KS of G {:.4f}   W1 of G {:.4f} deg   "
      "target beyond P[100] {:.3f}%   cut of the whole target {:.3f}%",
      f.totalVariation, 100.0 * f.strayLight, f.polarKs, f.polarW1, 100.0 * f.beyondLastEntry,
      100.0 * CutOfWholeTarget(f));
}

// The full widths at half maximum, each labelled with whose it is.
std::string WidthsLine(const FidelityFigures& f) {
  return fmt::format(
      "FWHM along a: tables {:.2f} deg, target {:.2f} deg    along b: tables {:.2f} deg, "
      "target {:.2f} deg",
      f.tables.alongA, f.target.alongA, f.tables.alongB, f.target.alongB);
}

}  // namespace

ToolStatus WriteFidelityPicture(const std::string& path, const std::string& title, int tableNumber,
                                const TablesScatter& tables, const TargetScatter& target,
                                const FidelityFigures& figures, double lastEntry) {
  const Canvas canvas = WhiteCanvas(PictureWidth, PictureHeight);
  cairo_t* cr = canvas.context.get();
  const double width = PictureWidth - 2.0 * TitleMargin;
  // The title is set in bold; the figure lines below switch back to normal weight.
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
  DrawTitle(cr, fmt::format("table {}: {}", tableNumber, title), PictureWidth / 2.0, 14.0,
            TitleSize, width);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  DrawTitle(cr, FiguresLine(figures), PictureWidth / 2.0, 40.0, SubtitleSize, width);
  DrawTitle(cr, WidthsLine(figures), PictureWidth / 2.0, 58.0, SubtitleSize, width);

  const double extent = ExtentOf(target, lastEntry);
  // The target's brightest cell sets the scale of both light maps and the ratio's faint threshold.
  const double peak = *std::max_element(target.cells.begin(), target.cells.end());
  // A log scale below the peak needs a positive peak, so a dark target gets no maps.
  if (peak > 0.0) {
    DrawMap(cr, PlotBoxes[0], LightImage(target.cells, peak, extent).get(), extent, "target");
    DrawMap(cr, PlotBoxes[1], LightImage(tables.cells, peak, extent).get(), extent, "tables");
    // One colour bar serves both light maps because they share one peak.
    DrawColourBar(cr, BarBeside(PlotBoxes[1]), LogScaleMarks(LightDecades),
                  "light per cell / the target's brightest; white: none");
    DrawMap(cr, PlotBoxes[2], RatioImage(tables, target, peak, extent).get(), extent,
            "tables / target");
    DrawColourBar(cr, BarBeside(PlotBoxes[2]), DecadeMarks(2 * RatioDecades, RatioDecades),
                  "log10 tables / target; white: both below 1e-6");
  }
  DrawPolarPanel(cr, PlotBoxes[3], tables, target, extent);
  return WritePng(canvas, path);
}

}  // namespace korvalin::fidelity
