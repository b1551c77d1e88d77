#include "korvalin/tables/commands/TablePicture.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "common/FrameAxes.h"
#include "common/PlotDrawing.h"
#include "common/TurnAngles.h"
#include "korvalin/tables/commands/TableDensity.h"

namespace korvalin::tables {
namespace {


// Layout of the one-table picture, in pixels.
constexpr int SinglePlotSize = 440;
constexpr int SingleMarginLeft = 80;
constexpr int SingleMarginTop = 50;
constexpr int SingleWidth = 680;
constexpr int SingleHeight = 560;

// Layout of the grid picture, in pixels.
constexpr int PanelSize = 120;
constexpr int PanelGap = 14;
constexpr int GridMarginLeft = 130;
constexpr int GridMarginTop = 70;
constexpr int GridMarginBottom = 60;
constexpr int GridColourBarGap = 40;
constexpr int GridColourBarRoom = 120;  // the bar, its numbers and its title

constexpr int SingleColourBarGap = 30;
constexpr int ColourBarWidth = 20;

// Text sizes, in points.
constexpr double TitleSize = 15.0;
constexpr double LabelSize = 12.0;
constexpr double PanelNumberSize = 11.0;
constexpr double PanelNumberInset = 4.0;  // from the panel's top left corner

// The small axes of the grid's corner panel: three ticks, small numbers, no titles.
constexpr AxisStyle PanelAxes{3, 9.0, 9.0};

// The polar extent shown: the largest end of distribution among the tables,
// rounded up to 1, 2 or 5 times a power of ten.
double PlotExtent(const std::vector<const ScatterTable*>& tables) {
  double extent = 0.0;
  for (const auto* table : tables)
    extent = std::max(extent, table->PolarQuantiles[PolarQuantileCount - 1]);
  return NiceStep(std::max(extent, 0.1), 1);
}

// The density map of one table over a square of `size` pixels that spans
// [-extent, extent] degrees toward +a and +b, each pixel at its centre.
std::vector<double> DensityMap(const ScatterTable& table, int size, double extent) {
  std::vector<double> map(static_cast<std::size_t>(size) * size);
  for (int py = 0; py < size; ++py) {
    const double towardB = extent * (1.0 - 2.0 * (py + 0.5) / size);
    for (int px = 0; px < size; ++px) {
      const double towardA = extent * (2.0 * (px + 0.5) / size - 1.0);
      const double polar = std::hypot(towardA, towardB);
      const double azimuth = AzimuthToward(towardA, towardB);
      map[static_cast<std::size_t>(py) * size + px] = DensityPerSolidAngle(table, polar, azimuth);
    }
  }
  return map;
}

// A square image of one table's density map, each pixel coloured by the
// logarithm of its density relative to the map's peak.
Surface DensityImage(const ScatterTable& table, int size, double extent) {
  const std::vector<double> map = DensityMap(table, size, extent);
  const double peak = *std::max_element(map.begin(), map.end());
  return ColourImage(size, size, [&](int column, int row) {
    return LogScaleColour(map[static_cast<std::size_t>(row) * size + column], peak);
  });
}

// The colour bar of the density: its decades labelled from the peak down.
void DrawDensityBar(cairo_t* cr, const Box& box) {
  DrawColourBar(cr, box, LogScaleMarks(),
                "probability per solid angle, relative to the peak (white: none)");
}

// The title of the one-table picture: the table and its incidence.
std::string TableTitle(int tableNumber) {
  const int row = TableRowOfNumber(tableNumber);
  return fmt::format("table {}: incidence {} deg from +z, azimuth {} deg from +x", tableNumber,
                     PolarNodeSpacing * (row / AzimuthNodeCount),
                     AzimuthNodeSpacing * (row % AzimuthNodeCount));
}

// Where the grid puts the panel of the table at TableRow `row`: incidence
// polar angle down the rows, azimuth along the columns.
Box PanelBox(int row) {
  const int a = row / AzimuthNodeCount;
  const int b = row % AzimuthNodeCount;
  return {static_cast<double>(GridMarginLeft + b * (PanelSize + PanelGap)),
          static_cast<double>(GridMarginTop + a * (PanelSize + PanelGap)), PanelSize, PanelSize};
}

// One panel of the grid: the table's density with its number in the corner.
void DrawPanel(cairo_t* cr, const ScatterTable& table, int row, const Box& box, double extent) {
  DrawImage(cr, DensityImage(table, PanelSize, extent).get(), box);
  DrawFrame(cr, box);
  SetColour(cr, Ink);
  DrawText(cr, fmt::format("{}", TableNumberOfRow(row)), box.x + PanelNumberInset,
           box.y + PanelNumberInset, PanelNumberSize);
}

}  // namespace

ToolStatus DrawTablePicture(const ScatterTable& table, int tableNumber, const std::string& path) {
  const Canvas canvas = WhiteCanvas(SingleWidth, SingleHeight);
  cairo_t* cr = canvas.context.get();
  const double extent = PlotExtent({&table});
  const Box plot{SingleMarginLeft, SingleMarginTop, SinglePlotSize, SinglePlotSize};
  DrawImage(cr, DensityImage(table, SinglePlotSize, extent).get(), plot);
  DrawAxes(cr, plot, {-extent, extent}, {-extent, extent},
           "G from the incident ray toward +a (right) and −a, degrees",
           "G from the incident ray toward +b (up) and −b, degrees");
  DrawText(cr, TableTitle(tableNumber), plot.x + plot.width / 2.0, plot.y - 24, TitleSize, 0.5,
           0.5);
  DrawDensityBar(cr,
                 {plot.x + plot.width + SingleColourBarGap, plot.y, ColourBarWidth, plot.height});
  return WritePng(canvas, path);
}

ToolStatus DrawTableSetPicture(const std::vector<ScatterTable>& tables, const std::string& path) {
  const int gridWidth = AzimuthNodeCount * (PanelSize + PanelGap);
  const int gridHeight = PolarNodeCount * (PanelSize + PanelGap);
  const Canvas canvas =
      WhiteCanvas(GridMarginLeft + gridWidth + GridColourBarGap + GridColourBarRoom,
                  GridMarginTop + gridHeight + GridMarginBottom);
  cairo_t* cr = canvas.context.get();
  std::vector<const ScatterTable*> all;
  for (const auto& table : tables) all.push_back(&table);
  const double extent = PlotExtent(all);

  for (int row = 0; row < TableCount; ++row) {
    const int a = row / AzimuthNodeCount;
    const int b = row % AzimuthNodeCount;
    const Box panel = PanelBox(row);
    DrawPanel(cr, tables[row], row, panel, extent);
    if (a == PolarNodeCount - 1 && b == 0)
      DrawAxes(cr, panel, {-extent, extent}, {-extent, extent}, "", "", PanelAxes);
    if (a == 0)
      DrawText(cr, fmt::format("phi_in {} deg", AzimuthNodeSpacing * b), panel.x + PanelSize / 2.0,
               GridMarginTop - 6, LabelSize, 0.5, 1.0);
    if (b == 0)
      DrawVerticalText(cr, fmt::format("theta_in {} deg", PolarNodeSpacing * a),
                       GridMarginLeft - 55, panel.y + PanelSize / 2.0, LabelSize);
  }
  const double middle = GridMarginLeft + gridWidth / 2.0;
  DrawText(cr, "scattered directions per table: G from the incident ray toward +a (right) and +b (up)", middle,
           19, TitleSize, 0.5, 0.5);
  DrawText(cr, fmt::format("each panel spans -{0:g} to {0:g} degrees on both axes", extent), middle,
           40, LabelSize, 0.5, 0.5);
  DrawText(cr, "incidence azimuth phi_in from +x (columns) and polar angle theta_in from +z (rows)", middle,
           GridMarginTop + gridHeight + 36, LabelSize, 0.5, 0.5);
  DrawDensityBar(cr, {static_cast<double>(GridMarginLeft + gridWidth + GridColourBarGap),
                      GridMarginTop, ColourBarWidth, static_cast<double>(gridHeight - PanelGap)});
  return WritePng(canvas, path);
}

}  // namespace korvalin::tables
