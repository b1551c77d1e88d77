// Small drawing helpers for the trace picture, on a cairo context: text, axes
// with ticks, and a colour scale.
#pragma once

#include <cairo.h>

#include <string>

namespace korvalin::trace {

struct Colour {
  double red;
  double green;
  double blue;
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

// Where on the scale from dark (0) to bright (1) a value lies, as a colour:
// a perceptually even ramp from deep purple through teal to yellow.
Colour ScaleColour(double fraction);

// A step of 1, 2 or 5 times a power of ten giving about `ticks` ticks over `span`.
double NiceStep(double span, int ticks);

void SetColour(cairo_t* cr, const Colour& colour);

// Text whose anchor point is (x, y); `alignX` and `alignY` in [0, 1] say which
// point of the text's box that is (0, 0 its top left, 0.5, 0.5 its centre).
void DrawText(cairo_t* cr, const std::string& text, double x, double y, double size,
              double alignX = 0.0, double alignY = 0.0);

// Text running upward, centred on (x, y).
void DrawVerticalText(cairo_t* cr, const std::string& text, double x, double y, double size);

// The frame of a plot with ticks and numbers on its bottom and left sides and
// the two axis titles.
void DrawAxes(cairo_t* cr, const Box& box, const AxisRange& xRange, const AxisRange& yRange,
              const std::string& xTitle, const std::string& yTitle);

}  // namespace korvalin::trace
