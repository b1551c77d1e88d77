/*
 * Renders scatter tables as PNG pictures with cairo. Each table's density per solid angle is
 * sampled on a square pixel grid over the scattered direction and coloured by decades below that
 * table's own peak, then framed with axes, labels and a colour bar. DrawTablePicture draws one
 * table, and DrawTableSetPicture lays the tables out as a grid of panels, rows by incidence polar
 * node and columns by azimuth node. Both start from WhiteCanvas, use one polar extent for
 * everything they show, and end in WritePng.
 */
#include "korvalin/tables/TablePicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>

#include <cairo.h>
#include <fmt/format.h>

#include "common/TurnAngles.h"
#include "korvalin/tables/TableDensity.h"

namespace korvalin::tables {
namespace {

// The colour scale spans this many decades below each table's peak.
constexpr int ColourDecades = 3;

// Layout of the one-table picture, in pixels.
constexpr int SinglePlotSize = 440;
// The plot sits 80 px in, leaving room for the left labels; to its right come a 30 px gap, the
// colour bar and the bar's vertical label, all within the 680 px width.
constexpr int SingleMarginLeft = 80;
constexpr int SingleMarginTop = 50;
constexpr int SingleWidth = 680;
constexpr int SingleHeight = 560;

// Layout of the grid picture, in pixels.
constexpr int PanelSize = 120;
constexpr int PanelGap = 14;
constexpr int GridMarginLeft = 130;
constexpr int GridMarginTop = 70;
constexpr int GridColourBarGap = 40;

constexpr int ColourBarWidth = 20;

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

struct Rgb {
  double r, g, b;
};

// A perceptually ordered scale from dark blue through green to yellow, at
// fraction f in [0, 1], linear between five stops.
Rgb ScaleColour(double f) {
  // With f = 0.6, x = 2.4, so i = 2 and t = 0.4, 40% of the way from the third stop to the fourth;
  // with f = 1, x = 4, i is capped at 3 and t = 1, which gives exactly the last stop.
  static constexpr std::array<Rgb, 5> stops = {
      Rgb{0.27, 0.00, 0.33}, Rgb{0.23, 0.32, 0.55}, Rgb{0.13, 0.57, 0.55},
      Rgb{0.37, 0.79, 0.38}, Rgb{0.99, 0.91, 0.14}};
  const double x = std::clamp(f, 0.0, 1.0) * (stops.size() - 1);
  const std::size_t i = std::min(static_cast<std::size_t>(x), stops.size() - 2);
  const double t = x - i;
  return Rgb{stops[i].r + t * (stops[i + 1].r - stops[i].r),
             stops[i].g + t * (stops[i + 1].g - stops[i].g),
             stops[i].b + t * (stops[i + 1].b - stops[i].b)};
}

// The smallest of 1, 2 or 5 times a power of ten that is at least x.
double NiceCeiling(double x) {
  // For x = 37 the decade is 10, and the first factor reaching 37 is 5, giving 50; x must be
  // positive for the logarithm, which PlotExtent ensures.
  const double decade = std::pow(10.0, std::floor(std::log10(x)));
  for (const double factor : {1.0, 2.0, 5.0, 10.0})
    if (factor * decade >= x) return factor * decade;
  return 10.0 * decade;
}

// The polar extent shown: the largest end of distribution among the tables.
double PlotExtent(const std::vector<const ScatterTable*>& tables) {
  double extent = 0.0;
  for (const auto* table : tables) extent = std::max(extent, table->PolarQuantiles[PolarQuantileCount - 1]);
  // The 0.1 floor keeps NiceCeiling's logarithm defined when every table ends at G = 0.
  return NiceCeiling(std::max(extent, 0.1));
}

// The density map of one table over a square of `size` pixels that spans
// [-extent, extent] degrees toward +a and +b, each pixel at its centre.
std::vector<double> DensityMap(const ScatterTable& table, int size, double extent) {
  std::vector<double> map(static_cast<std::size_t>(size) * size);
  for (int py = 0; py < size; ++py) {
    // Rows run downward, so py = 0 lies near +extent toward +b, putting +b up, while columns put
    // +a to the right; with size 4 and extent 50 the pixel centres lie at -37.5, -12.5, 12.5 and
    // 37.5.
    const double towardB = extent * (1.0 - 2.0 * (py + 0.5) / size);
    for (int px = 0; px < size; ++px) {
      const double towardA = extent * (2.0 * (px + 0.5) / size - 1.0);
      // Toward +a is -cos(alpha) sin G, toward +b is sin(alpha) sin G.
      const double polar = std::hypot(towardA, towardB);
      // The distance from the centre is taken as G itself. Since -towardA is cos(alpha) sin G,
      // atan2 of towardB and -towardA recovers alpha, and adding a full turn before fmod moves
      // atan2's signed result into [0, FullTurn).
      const double azimuth = std::fmod(std::atan2(towardB, -towardA) / Deg + FullTurn, FullTurn);
      map[static_cast<std::size_t>(py) * size + px] = DensityPerSolidAngle(table, polar, azimuth);
    }
  }
  return map;
}

// A square image of one table's density map, each pixel coloured by the
// logarithm of its density relative to the map's peak.
Surface DensityImage(const ScatterTable& table, int size, double extent) {
  const std::vector<double> map = DensityMap(table, size, extent);
  // The peak is taken over this map only, so colours are relative to each table's own maximum
  // within the shown extent.
  const double peak = *std::max_element(map.begin(), map.end());
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size, size), cairo_surface_destroy);
  // Flushing before writing pixels directly and marking the surface dirty afterwards is what cairo
  // requires when image data is changed outside its drawing calls.
  cairo_surface_flush(image.get());
  unsigned char* data = cairo_image_surface_get_data(image.get());
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int py = 0; py < size; ++py) {
    // Each row starts stride bytes after the previous one, and stride may exceed 4 * size.
    auto* line = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(py) * stride);
    for (int px = 0; px < size; ++px) {
      const double density = map[static_cast<std::size_t>(py) * size + px];
      // A zero density or an all-zero map gets a value below the scale, so it is drawn black.
      // Example: density = peak / 100 gives -2 decades and colour fraction 1 - 2/3 = 1/3; anything
      // below a thousandth of the peak is black.
      const double decades = peak > 0.0 && density > 0.0 ? std::log10(density / peak) : -ColourDecades - 1.0;
      const Rgb colour = decades < -ColourDecades ? Rgb{0.0, 0.0, 0.0}
                                                  : ScaleColour(1.0 + decades / ColourDecades);
      // RGB24 holds each pixel in a 32-bit word with red in bits 16 to 23, green in 8 to 15 and
      // blue in 0 to 7, and the top byte unused.
      line[px] = static_cast<std::uint32_t>(colour.r * 255.0) << 16 |
                 static_cast<std::uint32_t>(colour.g * 255.0) << 8 |
                 static_cast<std::uint32_t>(colour.b * 255.0);
    }
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

void DrawText(cairo_t* cr, double x, double y, const std::string& text, double size = 12.0) {
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// Text centred on x, with its baseline at y.
void DrawCentredText(cairo_t* cr, double x, double y, const std::string& text, double size = 12.0) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // Subtracting x_bearing as well as half the width centres the drawn ink rather than the pen's
  // starting point.
  DrawText(cr, x - extents.width / 2 - extents.x_bearing, y, text, size);
}

// Text turned a quarter turn anticlockwise, centred on y.
void DrawVerticalText(cairo_t* cr, double x, double y, const std::string& text, double size = 12.0) {
  cairo_save(cr);
  // Translating first makes the rotation and the centring happen about (x, y); with y pointing
  // down, a turn of -pi/2 makes the text read from bottom to top, and save and restore put the
  // transform back.
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -M_PI / 2);
  DrawCentredText(cr, 0, 0, text, size);
  cairo_restore(cr);
}

void DrawImage(cairo_t* cr, cairo_surface_t* image, double x, double y) {
  cairo_set_source_surface(cr, image, x, y);
  cairo_paint(cr);
  // Painting the image replaced the source, so it is reset here and later strokes and text come
  // out black.
  cairo_set_source_rgb(cr, 0, 0, 0);
}

// A vertical colour bar with its decades labelled, from the peak down.
void DrawColourBar(cairo_t* cr, double x, double y, double height) {
  for (int py = 0; py < height; ++py) {
    // One-pixel strips run from top to bottom, with the top strip near fraction 1, the peak,
    // matching how DensityImage maps decades to colour.
    const Rgb colour = ScaleColour(1.0 - (py + 0.5) / height);
    cairo_set_source_rgb(cr, colour.r, colour.g, colour.b);
    cairo_rectangle(cr, x, y + py, ColourBarWidth, 1);
    cairo_fill(cr);
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_rectangle(cr, x, y, ColourBarWidth, height);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  for (int decade = 0; decade <= ColourDecades; ++decade) {
    // Tick d sits at fraction 1 - d/3 of the scale, where DensityImage puts a density of 10^-d of
    // the peak, so the labels read 1, 0.1, 0.01 and 0.001.
    const double ty = y + height * decade / ColourDecades;
    cairo_move_to(cr, x + ColourBarWidth, ty);
    cairo_line_to(cr, x + ColourBarWidth + 4, ty);
    cairo_stroke(cr);
    DrawText(cr, x + ColourBarWidth + 7, ty + 4, fmt::format("{:g}", std::pow(10.0, -decade)));
  }
  DrawVerticalText(cr, x + ColourBarWidth + 55, y + height / 2,
                   "probability per solid angle, relative to the peak");
}

// Ticks and labels along the bottom and left edges of a square plot spanning
// [-extent, extent] degrees.
void DrawAxes(cairo_t* cr, double x, double y, double size, double extent, double fontSize) {
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, x, y, size, size);
  cairo_stroke(cr);
  for (int tick = -2; tick <= 2; ++tick) {
    // Five ticks a quarter of the side apart, at -extent, -extent/2, 0, extent/2 and extent; with
    // extent 50 the labels are -50, -25, 0, 25 and 50. The left axis counts up from the bottom
    // because +b points up.
    const double value = extent * tick / 2;
    const double offset = size * (tick + 2) / 4;
    cairo_move_to(cr, x + offset, y + size);
    cairo_line_to(cr, x + offset, y + size + 4);
    cairo_move_to(cr, x, y + size - offset);
    cairo_line_to(cr, x - 4, y + size - offset);
    cairo_stroke(cr);
    const std::string label = fmt::format("{:g}", value);
    DrawCentredText(cr, x + offset, y + size + 6 + fontSize, label, fontSize);
    // Left labels are measured at the label's font size so they can be right-aligned 7 px from the
    // edge, and are lowered by a third of the font size to sit roughly level with their tick.
    cairo_set_font_size(cr, fontSize);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, label.c_str(), &extents);
    DrawText(cr, x - 7 - extents.width, y + size - offset + fontSize / 3, label, fontSize);
  }
}

// Writes the surface as a PNG. Returns an error message, or nothing.
std::optional<std::string> WritePng(cairo_surface_t* surface, const std::string& path) {
  const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS)
    return fmt::format("{}: cannot write the picture: {}", path, cairo_status_to_string(status));
  return std::nullopt;
}

// A white canvas of the given size with a context for drawing on it.
std::pair<Surface, Context> WhiteCanvas(int width, int height) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height), cairo_surface_destroy);
  Context cr(cairo_create(surface.get()), cairo_destroy);
  cairo_set_source_rgb(cr.get(), 1, 1, 1);
  cairo_paint(cr.get());
  // The source goes back to black after the white fill, and a font is chosen, so callers can draw
  // lines and text straight away.
  cairo_set_source_rgb(cr.get(), 0, 0, 0);
  cairo_select_font_face(cr.get(), "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  return {std::move(surface), std::move(cr)};
}

}  // namespace

std::optional<std::string> DrawTablePicture(const ScatterTable& table, int tableNumber,
                                            const std::string& path) {
  auto [surface, context] = WhiteCanvas(SingleWidth, SingleHeight);
  cairo_t* cr = context.get();
  const double extent = PlotExtent({&table});
  // The row gives the incidence node: row / AzimuthNodeCount counts polar nodes and row %
  // AzimuthNodeCount counts azimuth nodes, each multiplied by its spacing in the title.
  const int row = TableRowOfNumber(tableNumber);
  const Surface image = DensityImage(table, SinglePlotSize, extent);
  DrawImage(cr, image.get(), SingleMarginLeft, SingleMarginTop);
  DrawAxes(cr, SingleMarginLeft, SingleMarginTop, SinglePlotSize, extent, 12);
  DrawCentredText(cr, SingleMarginLeft + SinglePlotSize / 2.0, SingleMarginTop - 18,
                  fmt::format("table {}: incidence theta {} deg, phi {} deg", tableNumber,
                              PolarNodeSpacing * (row / AzimuthNodeCount),
                              AzimuthNodeSpacing * (row % AzimuthNodeCount)),
                  15);
  DrawCentredText(cr, SingleMarginLeft + SinglePlotSize / 2.0, SingleMarginTop + SinglePlotSize + 40,
                  "polar angle G toward +a (degrees)");
  DrawVerticalText(cr, SingleMarginLeft - 45, SingleMarginTop + SinglePlotSize / 2.0,
                   "polar angle G toward +b (degrees)");
  DrawColourBar(cr, SingleMarginLeft + SinglePlotSize + 30, SingleMarginTop, SinglePlotSize);
  return WritePng(surface.get(), path);
}

std::optional<std::string> DrawTableSetPicture(const std::vector<ScatterTable>& tables,
                                               const std::string& path) {
  // Each panel takes its size plus one gap, so these widths include a trailing gap; the canvas
  // adds the colour-bar gap and 120 px for the bar and its labels.
  const int gridWidth = AzimuthNodeCount * (PanelSize + PanelGap);
  const int gridHeight = PolarNodeCount * (PanelSize + PanelGap);
  auto [surface, context] =
      WhiteCanvas(GridMarginLeft + gridWidth + GridColourBarGap + 120, GridMarginTop + gridHeight + 60);
  cairo_t* cr = context.get();
  std::vector<const ScatterTable*> all;
  for (const auto& table : tables) all.push_back(&table);
  // One extent for all panels keeps their axes alike, while colours stay relative to each table's
  // own peak.
  const double extent = PlotExtent(all);

  // tables is read by row index up to TableCount, so it must hold at least that many tables, in
  // row order.
  for (int row = 0; row < TableCount; ++row) {
    const int a = row / AzimuthNodeCount;
    const int b = row % AzimuthNodeCount;
    const double x = GridMarginLeft + b * (PanelSize + PanelGap);
    const double y = GridMarginTop + a * (PanelSize + PanelGap);
    const Surface image = DensityImage(tables[row], PanelSize, extent);
    DrawImage(cr, image.get(), x, y);
    cairo_set_line_width(cr, 1);
    cairo_rectangle(cr, x, y, PanelSize, PanelSize);
    cairo_stroke(cr);
    // The panel number is written in white so it shows on black and the dark low end of the scale,
    // and the colour then returns to black.
    cairo_set_source_rgb(cr, 1, 1, 1);
    DrawText(cr, x + 4, y + 13, fmt::format("{}", TableNumberOfRow(row)), 11);
    cairo_set_source_rgb(cr, 0, 0, 0);
    // Only the bottom-left panel carries ticks and labels; the others share its scale.
    if (a == PolarNodeCount - 1 && b == 0) DrawAxes(cr, x, y, PanelSize, extent, 9);
    if (a == 0)
      DrawCentredText(cr, x + PanelSize / 2.0, GridMarginTop - 8,
                      fmt::format("phi_in {} deg", AzimuthNodeSpacing * b));
    if (b == 0)
      DrawVerticalText(cr, GridMarginLeft - 50, y + PanelSize / 2.0,
                       fmt::format("theta_in {} deg", PolarNodeSpacing * a));
  }
  DrawCentredText(cr, GridMarginLeft + gridWidth / 2.0, 24,
                  "scattered direction per table: polar angle G toward +a (right) and +b (up)", 15);
  DrawCentredText(cr, GridMarginLeft + gridWidth / 2.0, 44,
                  fmt::format("each panel spans -{0:g} to {0:g} degrees on both axes", extent));
  DrawCentredText(cr, GridMarginLeft + gridWidth / 2.0, GridMarginTop + gridHeight + 40,
                  "incidence azimuth phi_in (columns) and polar angle theta_in (rows)");
  // The height leaves out the trailing gap, so the bar spans from the top of the first panel row
  // to the bottom of the last.
  DrawColourBar(cr, GridMarginLeft + gridWidth + GridColourBarGap, GridMarginTop, gridHeight - PanelGap);
  return WritePng(surface.get(), path);
}

}  // namespace korvalin::tables
