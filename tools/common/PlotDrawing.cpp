/*
 * Pictures are made by taking a Canvas from WhiteCanvas, drawing on its context with these
 * helpers, then encoding it with WritePng. The helpers share the context's state: each text helper
 * sets the font size, which then stays set, and DrawFrame resets the source to Ink, so anything
 * drawn after it is in ink. Colours for data come from ScaleColour, which interpolates linearly
 * between five stops, and LogScaleColour maps light onto that ramp. Per-pixel images are built by
 * ColourImage and stretched onto the plot by DrawImage. FitText and DrawTitle shrink a title, then
 * cut characters from its middle, until it fits.
 */
#include "common/PlotDrawing.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "storage/FileReplacement.h"

namespace korvalin {
namespace {

constexpr double Pi = 3.141592653589793;  // M_PI, which strict C++ on Windows lacks
constexpr double TickLength = 5.0;
constexpr double TickTextGap = 3.0;   // between a tick's end and its number
constexpr double TitleTextGap = 8.0;  // between a colour bar's numbers and its title
constexpr double XTitleBelow = 24.0;  // from a plot's bottom to the top of its x title
constexpr double YTitleLeft = 52.0;   // from a plot's left side to the middle of its y title
constexpr double TickTextSize = 11.0;
constexpr double TitleTextSize = 13.0;

// Stops of the colour ramp, evenly spaced from 0 to 1.
constexpr Colour ScaleStops[] = {{0.267, 0.005, 0.329},
                                 {0.231, 0.322, 0.545},
                                 {0.129, 0.569, 0.549},
                                 {0.369, 0.788, 0.384},
                                 {0.992, 0.906, 0.145}};
// Five stops, so there are four equal segments of the ramp.
constexpr int ScaleStopCount = sizeof ScaleStops / sizeof ScaleStops[0];

// Tick numbers without trailing zeros.
std::string TickLabel(double value, double step) {
  // One decimal for each power of ten below 1 in the step: 0.2 gives 1, 5 gives 0, 0.05 gives 2.
  // The 1e-9 keeps a step such as 0.1, whose log10 may land just below -1, from getting an extra
  // decimal.
  const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
  // The loop in ForEachTick adds the step repeatedly, so a tick meant to be zero can come out as
  // something like 1e-17. Snapping such values to 0 keeps "-0.0" and similar labels from
  // appearing.
  return fmt::format("{:.{}f}", std::fabs(value) < step * 1e-6 ? 0.0 : value, decimals);
}

// Calls `draw(value, step, position)` for about `ticks` ticks of the range
// along [start, start + length].
template <typename Draw>
void ForEachTick(const AxisRange& range, int ticks, double start, double length, Draw draw) {
  // For range 0..1 with 5 ticks the step is 0.2 and ticks fall at 0, 0.2, ..., 1.0. The tolerances
  // keep the ends from being dropped when adding the step drifts past them. With a negative
  // length, as on the y axis, higher values move up from the start.
  const double step = NiceStep(range.high - range.low, ticks);
  for (double value = std::ceil(range.low / step - 1e-9) * step; value <= range.high + step * 1e-9;
       value += step)
    draw(value, step, start + length * (value - range.low) / (range.high - range.low));
}

// A colour as a pixel of a cairo RGB24 image.
std::uint32_t Pixel(const Colour& colour) {
  // Each channel is scaled from [0, 1] to 0..255 and rounded, so Ink's 0.15 becomes 38. RGB24
  // holds red in bits 16-23, green in 8-15 and blue in 0-7, and leaves the top byte unused.
  const auto channel = [](double v) { return static_cast<std::uint32_t>(std::lround(255.0 * v)); };
  return channel(colour.red) << 16 | channel(colour.green) << 8 | channel(colour.blue);
}

// The width of the widest text of the marks at `size`.
double WidestMark(cairo_t* cr, const std::vector<ScaleMark>& marks, double size) {
  // The size stays set on the context after this returns.
  cairo_set_font_size(cr, size);
  double widest = 0.0;
  for (const ScaleMark& mark : marks) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, mark.text.c_str(), &extents);
    widest = std::max(widest, extents.width);
  }
  return widest;
}

// The colour ramp filling `box`, one line of pixels at a time, bright at the top.
void FillWithRamp(cairo_t* cr, const Box& box) {
  const int lines = static_cast<int>(box.height);
  for (int line = 0; line < lines; ++line) {
    SetColour(cr, ScaleColour(1.0 - (line + 0.5) / lines));
    cairo_rectangle(cr, box.x, box.y + line, box.width, 1.0);
    cairo_fill(cr);
  }
}

}  // namespace

Colour ScaleColour(double fraction) {
  // Position runs from 0 to 4 over the stops. Capping low at 3 makes fraction 1 give low 3 with t
  // 1, which is exactly the last stop. Fraction 0.6 gives position 2.4, a blend of 60% stop 2 and
  // 40% stop 3. Fractions outside [0, 1] are clamped to the end colours.
  const double position = std::clamp(fraction, 0.0, 1.0) * (ScaleStopCount - 1);
  const int low = std::min(static_cast<int>(position), ScaleStopCount - 2);
  const double t = position - low;
  const Colour& a = ScaleStops[low];
  const Colour& b = ScaleStops[low + 1];
  return {a.red + t * (b.red - a.red), a.green + t * (b.green - a.green),
          a.blue + t * (b.blue - a.blue)};
}

Colour LogScaleColour(double value, double peak, int decades) {
  // Written as !(x > 0) so that zero, negative and NaN values all give paper.
  if (!(value > 0.0) || !(peak > 0.0)) return Paper;
  // A value of peak/1000 on 6 decades gives 1 - 3/6 = 0.5, the middle of the ramp. Anything below
  // the floor falls under 0 and is clamped to the darkest colour.
  return ScaleColour(1.0 + std::log10(value / peak) / decades);
}

std::vector<ScaleMark> LogScaleMarks(int decades) {
  std::vector<ScaleMark> marks;
  for (int d = 0; d <= decades; ++d) {
    // Decades 0 to 2 are written as plain decimals and the rest in e-notation. Mark d stands at
    // fraction 1 - d/decades, so the top mark is 1 and the last mark sits at the floor.
    std::string text = d == 0 ? "1" : d == 1 ? "0.1" : d == 2 ? "0.01" : fmt::format("1e-{}", d);
    if (d == decades) text = "≤" + text;
    marks.push_back({1.0 - static_cast<double>(d) / decades, text});
  }
  return marks;
}

double NiceStep(double span, int ticks) {
  // Span 7 over 5 ticks gives rough 1.4 and power 1, and 2 is the first multiple at least 1.4.
  // Span 40 gives rough 8, which no multiple of 1 reaches below 10, so the fallback returns 10 ×
  // power.
  const double rough = span / ticks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double multiple : {1.0, 2.0, 5.0})
    if (multiple * power >= rough) return multiple * power;
  return 10.0 * power;
}

void SetColour(cairo_t* cr, const Colour& colour) {
  cairo_set_source_rgb(cr, colour.red, colour.green, colour.blue);
}

Canvas WhiteCanvas(int width, int height) {
  // The surface and context are owned by unique_ptrs, which destroy them when the Canvas goes
  // away.
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                  cairo_surface_destroy);
  Context context(cairo_create(surface.get()), cairo_destroy);
  cairo_t* cr = context.get();
  SetColour(cr, Paper);
  cairo_paint(cr);
  // Ink and the sans-serif face stay set for whatever the caller draws next.
  SetColour(cr, Ink);
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  return {std::move(surface), std::move(context)};
}

namespace {

// Cairo's PNG writer's output, appended to the string CLOSURE points to.
cairo_status_t AppendPngBytes(void* closure, const unsigned char* data, unsigned int length) {
  // Always reports success, because appending to a string cannot fail in a way cairo can be told
  // about.
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

}  // namespace

ToolStatus WritePng(const Canvas& canvas, const std::string& path) {
  // The whole PNG is encoded in memory before any file is touched, so an encoding failure leaves
  // the path as it was.
  std::string png;
  const cairo_status_t status =
      cairo_surface_write_to_png_stream(canvas.surface.get(), AppendPngBytes, &png);
  if (status != CAIRO_STATUS_SUCCESS)
    return ToolError{
        fmt::format("{}: cannot write the picture: {}", path, cairo_status_to_string(status))};
  const ToolResult<FileWritten> written = WriteFileReplacing(path, png);
  if (!written)
    return ToolError{fmt::format("{}: cannot write the picture: {}", path, written.error())};
  return Done{};
}

Surface ColourImage(int width, int height, const std::function<Colour(int, int)>& colourAt) {
  Surface image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height),
                cairo_surface_destroy);
  // Cairo requires a flush before writing straight into an image's pixel data and a mark_dirty
  // after it.
  cairo_surface_flush(image.get());
  unsigned char* bytes = cairo_image_surface_get_data(image.get());
  // Rows can be padded, so each row is found by stride and not by width × 4. The ptrdiff_t product
  // keeps large images from overflowing an int.
  const int stride = cairo_image_surface_get_stride(image.get());
  for (int row = 0; row < height; ++row) {
    auto* pixels =
        reinterpret_cast<std::uint32_t*>(bytes + static_cast<std::ptrdiff_t>(row) * stride);
    for (int column = 0; column < width; ++column) pixels[column] = Pixel(colourAt(column, row));
  }
  cairo_surface_mark_dirty(image.get());
  return image;
}

void DrawImage(cairo_t* cr, cairo_surface_t* image, const Box& box) {
  cairo_save(cr);
  cairo_translate(cr, box.x, box.y);
  // The scale maps the image's own pixels onto the box, whatever their ratio.
  cairo_scale(cr, box.width / cairo_image_surface_get_width(image),
              box.height / cairo_image_surface_get_height(image));
  cairo_set_source_surface(cr, image, 0.0, 0.0);
  // Nearest-neighbour filtering keeps stretched pixels as sharp blocks instead of blending
  // neighbouring cells.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  // Restoring undoes the transform and puts back the source the caller had set.
  cairo_restore(cr);
}

void DrawText(cairo_t* cr, const std::string& text, double x, double y, double size, double alignX,
              double alignY) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // The bearings offset the reference point from the top left of the ink box, so subtracting them
  // puts the ink box's corner at (x, y). The align fractions then shift the text by part of its
  // size, so alignX 0.5 centres the text on x. Centring uses the ink of the glyphs actually
  // present, so its height varies with the text.
  cairo_move_to(cr, x - extents.x_bearing - alignX * extents.width,
                y - extents.y_bearing - alignY * extents.height);
  cairo_show_text(cr, text.c_str());
}

namespace {

constexpr char Ellipsis[] = "\u2026";

// The byte offsets where UTF-8 characters start, and the text's length.
std::vector<std::size_t> CharacterStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  starts.push_back(text.size());
  return starts;
}

// The text with `cut` whole characters removed from its middle and an ellipsis in their place.
std::string CutFromMiddle(const std::string& text, const std::vector<std::size_t>& starts,
                          int cut) {
  const int characters = static_cast<int>(starts.size()) - 1;
  // With 10 characters and 3 cut, the front keeps 3 and the back keeps 4 (characters 6-9). When
  // the split is odd, the back gets the extra character, which keeps more of a file name.
  const int keptFront = (characters - cut) / 2;
  const int keptBack = characters - cut - keptFront;
  return text.substr(0, starts[keptFront]) + Ellipsis + text.substr(starts[characters - keptBack]);
}

}  // namespace

double TextWidth(cairo_t* cr, const std::string& text, double size) {
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  // The advance width is used rather than the ink width, so spacing around the glyphs is counted.
  return extents.x_advance;
}

FittedText FitText(cairo_t* cr, const std::string& text, double size, double width) {
  const double natural = TextWidth(cr, text, size);
  if (natural <= width) return {text, size};
  // Width grows roughly in proportion to size, so this is the size at which the text should just
  // fit. It is measured again because rendered widths do not scale exactly.
  const double shrunk = size * width / natural;
  if (shrunk >= SmallestTitleSize && TextWidth(cr, text, shrunk) <= width) return {text, shrunk};
  // The fewest characters cut that fit: the width falls as more are cut.
  const std::vector<std::size_t> starts = CharacterStarts(text);
  // The search runs over cut counts from 1 to the whole text. If nothing shorter fits, low ends at
  // the full count and the result is the ellipsis alone.
  int low = 1;
  int high = static_cast<int>(starts.size()) - 1;
  while (low < high) {
    const int cut = (low + high) / 2;
    if (TextWidth(cr, CutFromMiddle(text, starts, cut), SmallestTitleSize) <= width)
      high = cut;
    else
      low = cut + 1;
  }
  return {CutFromMiddle(text, starts, low), SmallestTitleSize};
}

void DrawTitle(cairo_t* cr, const std::string& text, double x, double y, double size, double width,
               double alignY) {
  const FittedText fitted = FitText(cr, text, size, width);
  DrawText(cr, fitted.text, x, y, fitted.size, 0.5, alignY);
}

void DrawVerticalText(cairo_t* cr, const std::string& text, double x, double y, double size) {
  cairo_save(cr);
  cairo_translate(cr, x, y);
  // Turning a quarter turn against the clock makes the text read from bottom to top, centred on
  // the translated origin.
  cairo_rotate(cr, -Pi / 2.0);
  DrawText(cr, text, 0.0, 0.0, size, 0.5, 0.5);
  cairo_restore(cr);
}

void DrawFrame(cairo_t* cr, const Box& box) {
  SetColour(cr, Ink);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_stroke(cr);
}

void DrawAxes(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
              const std::string& xTitle, const std::string& yTitle, const AxisStyle& style) {
  // DrawFrame leaves the source in ink, so the ticks and numbers below are inked whatever colour
  // was set before.
  DrawFrame(cr, box);
  const double bottom = box.y + box.height;
  ForEachTick(xRange, style.ticks, box.x, box.width, [&](double value, double step, double x) {
    cairo_move_to(cr, x, bottom);
    cairo_line_to(cr, x, bottom + TickLength);
    cairo_stroke(cr);
    DrawText(cr, TickLabel(value, step), x, bottom + TickLength + TickTextGap, style.tickTextSize,
             0.5, 0.0);
  });
  // The y ticks start at the bottom and go a negative length, so larger values sit higher.
  ForEachTick(yRange, style.ticks, bottom, -box.height, [&](double value, double step, double y) {
    cairo_move_to(cr, box.x, y);
    cairo_line_to(cr, box.x - TickLength, y);
    cairo_stroke(cr);
    // alignX 1 puts the number's right edge against the tick.
    DrawText(cr, TickLabel(value, step), box.x - TickLength - TickTextGap, y, style.tickTextSize,
             1.0, 0.5);
  });
  DrawText(cr, xTitle, box.x + box.width / 2.0, bottom + XTitleBelow, style.titleTextSize, 0.5,
           0.0);
  DrawVerticalText(cr, yTitle, box.x - YTitleLeft, box.y + box.height / 2.0, style.titleTextSize);
}

void DrawColourBar(cairo_t* cr, const Box& box, const std::vector<ScaleMark>& marks,
                   const std::string& title) {
  // The ramp goes first, so the frame is drawn over its edges and the source is back in ink for
  // the ticks and marks.
  FillWithRamp(cr, box);
  DrawFrame(cr, box);
  const double right = box.x + box.width;
  for (const ScaleMark& mark : marks) {
    const double y = box.y + box.height * (1.0 - mark.fraction);
    cairo_move_to(cr, right, y);
    cairo_line_to(cr, right + TickLength, y);
    cairo_stroke(cr);
    DrawText(cr, mark.text, right + TickLength + TickTextGap, y, TickTextSize, 0.0, 0.5);
  }
  // The extra half of TitleTextSize is there because the upright title is centred on titleX, so
  // its height spreads half to each side and stays clear of the numbers.
  const double titleX = right + TickLength + TickTextGap + WidestMark(cr, marks, TickTextSize) +
                        TitleTextGap + TitleTextSize / 2.0;
  DrawVerticalText(cr, title, titleX, box.y + box.height / 2.0, TitleTextSize);
}

namespace {

// Where a data point lies in the picture, pixels.
PlotPoint PixelOf(const Box& box, const AxisRange& xRange, const AxisRange& yRange,
                  const PlotPoint& p) {
  // y is flipped so that yRange.low lies on the box's bottom edge.
  return {box.x + box.width * (p.x - xRange.low) / (xRange.high - xRange.low),
          box.y + box.height * (1.0 - (p.y - yRange.low) / (yRange.high - yRange.low))};
}

constexpr double CurveLineWidth = 2.0;
constexpr double PointMarkRadius = 3.0;

}  // namespace

void DrawCurve(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
               const std::vector<PlotPoint>& points, const Colour& colour) {
  cairo_save(cr);
  // Clipping to the box hides the parts of the curve that lie outside the axis ranges. With no
  // current point, cairo_line_to starts the path at the first point.
  cairo_rectangle(cr, box.x, box.y, box.width, box.height);
  cairo_clip(cr);
  SetColour(cr, colour);
  cairo_set_line_width(cr, CurveLineWidth);
  for (const auto& point : points) {
    const PlotPoint pixel = PixelOf(box, xRange, yRange, point);
    cairo_line_to(cr, pixel.x, pixel.y);
  }
  cairo_stroke(cr);
  cairo_restore(cr);
}

void DrawPointMarks(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
                    const std::vector<PlotPoint>& points, const Colour& colour) {
  cairo_save(cr);
  SetColour(cr, colour);
  for (const auto& point : points) {
    const PlotPoint pixel = PixelOf(box, xRange, yRange, point);
    // A new sub-path keeps each disc from being joined to the previous one by a line, so a single
    // fill draws all the marks. Unlike DrawCurve, the marks are not clipped to the box.
    cairo_new_sub_path(cr);
    cairo_arc(cr, pixel.x, pixel.y, PointMarkRadius, 0.0, 2.0 * Pi);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

}  // namespace korvalin
