// Drawing helpers the tools' pictures share, on a cairo context: a white
// canvas written as PNG, images coloured pixel by pixel, text, axes with ticks,
// and a colour scale with its bar.
#pragma once

#include <cairo.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/ToolResult.h"

namespace korvalin {

struct Colour {
  double red;
  double green;
  double blue;
};

// The background of every picture, and the colour of its frames and text.
inline constexpr Colour Paper{1.0, 1.0, 1.0};
inline constexpr Colour Ink{0.15, 0.15, 0.15};

// A point of a plot in data units.
struct PlotPoint {
  double x;
  double y;
};

// A rectangle of the picture, in pixels, y downward.
struct Box {
  double x;
  double y;
  double width;
  double height;
};

// An axis from `low` to `high` in data units.
struct AxisRange {
  double low;
  double high;
};

// About how many ticks an axis has, and the sizes of its tick numbers and title.
struct AxisStyle {
  int ticks = 5;
  double tickTextSize = 11.0;
  double titleTextSize = 13.0;
};

// A number beside a colour bar: where it stands from the bottom (0) to the top
// (1) of the bar, and its text.
struct ScaleMark {
  double fraction;
  std::string text;
};

using Surface = std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)>;
using Context = std::unique_ptr<cairo_t, decltype(&cairo_destroy)>;

// A picture being drawn: its pixels and the context that draws on them.
struct Canvas {
  Surface surface;
  Context context;
};

// Where on the scale from dark (0) to bright (1) a value lies, as a colour:
// a perceptually even ramp from deep purple through teal to yellow.
Colour ScaleColour(double fraction);

// Decades below the peak that a colour scale of faint light spans: light down
// to a millionth of the peak keeps a colour of its own.
constexpr int FaintLightDecades = 6;

// The colour of `value` on a logarithmic scale of `decades` below `peak`:
// paper (white) where there is no light at all, the darkest colour for light
// at or below the scale's floor, the brightest at the peak and above.
Colour LogScaleColour(double value, double peak, int decades = FaintLightDecades);

// The marks of that scale, one per decade: "1" at the top, then "0.1",
// "0.01", "1e-3", ... and "≤1e-6" (for 6 decades) at the floor.
std::vector<ScaleMark> LogScaleMarks(int decades = FaintLightDecades);

// A step of 1, 2 or 5 times a power of ten giving about `ticks` ticks over
// `span`: the smallest such number at least `span / ticks`.
double NiceStep(double span, int ticks);

void SetColour(cairo_t* cr, const Colour& colour);

// A canvas of `width` by `height` pixels painted with paper, the ink and a
// plain sans-serif face chosen.
Canvas WhiteCanvas(int width, int height);

// Writes the canvas as a PNG file, whole or not at all (a file of that name is
// replaced in one step); or a message naming the path if it cannot.
ToolStatus WritePng(const Canvas& canvas, const std::string& path);

// An image of `width` by `height` pixels; `colourAt(column, row)` colours the
// pixel `column` from the left and `row` from the top.
Surface ColourImage(int width, int height, const std::function<Colour(int, int)>& colourAt);

// The image stretched over `box`, each of its pixels a sharp rectangle.
void DrawImage(cairo_t* cr, cairo_surface_t* image, const Box& box);

// Text whose anchor point is (x, y); `alignX` and `alignY` in [0, 1] say which
// point of the text's box that is (0, 0 its top left, 0.5, 0.5 its centre).
void DrawText(cairo_t* cr, const std::string& text, double x, double y, double size,
              double alignX = 0.0, double alignY = 0.0);

// A text that fits a width: the text itself or with its middle replaced by an
// ellipsis, and the size to draw it at.
struct FittedText {
  std::string text;
  double size;
};

// Titles shrink to this size before they lose characters.
constexpr double SmallestTitleSize = 9.0;

// `text` at `size` if it fits within `width` pixels; else at the largest size
// down to SmallestTitleSize that fits; else at that size with as few whole
// characters as need be cut from its middle (a path keeps its start and its
// file name).
FittedText FitText(cairo_t* cr, const std::string& text, double size, double width);

// The width in pixels of the text at `size`.
double TextWidth(cairo_t* cr, const std::string& text, double size);

// A title centred on x within `width` pixels, FitText's text; `alignY` as for DrawText.
void DrawTitle(cairo_t* cr, const std::string& text, double x, double y, double size, double width,
               double alignY = 0.0);

// Text running upward, centred on (x, y).
void DrawVerticalText(cairo_t* cr, const std::string& text, double x, double y, double size);

// The outline of the box in ink.
void DrawFrame(cairo_t* cr, const Box& box);

// The frame of a plot with ticks and numbers on its bottom and left sides and
// the two axis titles (an empty title draws nothing).
void DrawAxes(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
              const std::string& xTitle, const std::string& yTitle, const AxisStyle& style = {});

// The points joined by straight lines, drawn in `colour` within the plot
// `box` whose axes span `xRange` and `yRange`.
void DrawCurve(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
               const std::vector<PlotPoint>& points, const Colour& colour);

// A small filled disc at each point, in `colour`, within the plot `box`.
void DrawPointMarks(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
                    const std::vector<PlotPoint>& points, const Colour& colour);

// The colour ramp upright in `box`, bright at the top, framed, with its marks
// ticked on its right side and its title running upward beyond them.
void DrawColourBar(cairo_t* cr, const Box& box, const std::vector<ScaleMark>& marks,
                   const std::string& title);

}  // namespace korvalin
