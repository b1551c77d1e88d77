/*
 * Draws plot furniture on a cairo context in pixels, y downward. DrawAxes strokes the box, then
 * ForEachTick steps through multiples of NiceStep's step within each range and maps them to pixels
 * for the tick marks and the TickLabel numbers. DrawText anchors each string by its ink box, and
 * DrawVerticalText rotates the context around that anchor. ScaleColour blends linearly between
 * adjacent ScaleStops.
 */
#include "korvalin/trace/PlotDrawing.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>

namespace korvalin::trace {
namespace {

constexpr double TickLength = 5.0;
constexpr double TickTextSize = 11.0;
constexpr double TitleTextSize = 13.0;
constexpr int TicksPerAxis = 5;
const Colour Ink{0.15, 0.15, 0.15};

// Stops of the colour ramp, evenly spaced from 0 to 1.
constexpr Colour ScaleStops[] = {
    {0.267, 0.005, 0.329}, {0.231, 0.322, 0.545}, {0.129, 0.569, 0.549},
    {0.369, 0.788, 0.384}, {0.992, 0.906, 0.145}};
constexpr int ScaleStopCount = sizeof ScaleStops / sizeof ScaleStops[0];

// Tick numbers without trailing zeros.
std::string TickLabel(double value, double step) {
  // Decimals follow the step's decade: 0.2 gives 1, 0.05 gives 2 and 5 gives 0. The nudge stops a
  // step a hair under 0.1 from getting a second decimal.
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // A sum of steps that should be zero prints as 0 rather than as a negative zero.
  return fmt::format("{:.{}f}", std::fabs(value) < step * 1e-6 ? 0.0 : value, decimals);
}

// Calls `draw(value, position)` for every tick of the range along [start, start + length].
template <typename Draw>
void ForEachTick(const AxisRange& range, double start, double length, Draw draw) {
  const double step = NiceStep(range.high - range.low, TicksPerAxis);
  // Example: the range 0.3 to 2.7 gives step 0.5 and ticks from 0.5 to 2.5. The tolerances keep
  // ticks on the ends of the range despite rounding.
  for (double value = std::ceil(range.low / step - 1e-9) * step; value <= range.high + step * 1e-9;
       value += step)
    draw(value, step, start + length * (value - range.low) / (range.high - range.low));
}

}  // namespace

Colour ScaleColour(double fraction) {
  const double position = std::clamp(fraction, 0.0, 1.0) * (ScaleStopCount - 1);
  // Capped so that fraction 1 (position 4) takes the last pair at t = 1. Fraction 0.6 gives
  // position 2.4, which blends stops 2 and 3 at t = 0.4.
  const int low = std::min(static_cast<int>(position), ScaleStopCount - 2);
  const double t = position - low;
  const Colour& a = ScaleStops[low];
  const Colour& b = ScaleStops[low + 1];
  return {a.red + t * (b.red - a.red), a.green + t * (b.green - a.green), a.blue + t * (b.blue - a.blue)};
}

double NiceStep(double span, int ticks) {
  const double rough = span / ticks;
  // A span of 7 over 5 ticks gives rough 1.4, power 1 and step 2. A rough of 8 passes all three
  // multiples and gives 10.
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double multiple : {1.0, 2.0, 5.0})
    if (multiple * power >= rough) return multiple * power;
  return 10.0 * power;
}

void SetColour(cairo_t* cr, const Colour& colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

void DrawText(cairo_t* cr, const std::string& text, double x, double y, double size,
              double alignX, double alignY) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  cairo_move_to(cr, x - extents.x_bearing - alignX * extents.width,
                y - extents.y_bearing - alignY * extents.height);
  cairo_show_text(cr, text.c_str());
}

void DrawVerticalText(cairo_t* cr, const std::string& text, double x, double y, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_rotate(cr, -M_PI / 2.0);
  DrawText(cr, text, 0.0, 0.0, size, 0.5, 0.5);
  cairo_restore(cr);
}

void DrawAxes(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
              const std::string& xTitle, const std::string& yTitle) {
  SetColour(cr, Ink);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_stroke(cr);
  const double bottom = box.y + box.height;
  ForEachTick(xRange, box.x, box.width, [&](double value, double step, double x) {
    cairo_move_to(cr, x, bottom);
    cairo_line_to(cr, x, bottom + TickLength);
    cairo_stroke(cr);
    DrawText(cr, TickLabel(value, step), x, bottom + TickLength + 2.0, TickTextSize, 0.5, 0.0);
  });
  // A negative length from the bottom edge makes larger values sit higher.
  ForEachTick(yRange, bottom, -box.height, [&](double value, double step, double y) {
    cairo_move_to(cr, box.x, y);
    cairo_line_to(cr, box.x - TickLength, y);
    cairo_stroke(cr);
    DrawText(cr, TickLabel(value, step), box.x - TickLength - 3.0, y, TickTextSize, 1.0, 0.5);
  });
  DrawText(cr, xTitle, box.x + box.width / 2.0, bottom + 24.0, TitleTextSize, 0.5, 0.0);
  DrawVerticalText(cr, yTitle, box.x - 52.0, box.y + box.height / 2.0, TitleTextSize);
}

}  // namespace korvalin::trace
