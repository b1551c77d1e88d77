// Reading back the pixels of a picture a command wrote, to test where it
// draws what.
#pragma once

#include <cairo.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace korvalin::testing {

// The column of the yellowest pixel (red + green - 2 blue: the top of the
// tools' colour scale, and nothing of white paper or black ink) along row `y`
// of a PNG file, between columns `from` and `to`; -1 if the file is no PNG.
inline int YellowestColumn(const std::string& png, int y, int from, int to) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(image);
    return -1;
  }
  const unsigned char* row =
      cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
  int best = from;
  double yellowest = -1e9;
  for (int x = from; x < to; ++x) {
    const unsigned char* pixel = row + 4 * x;  // blue, green, red, alpha
    const double yellowness = pixel[2] + pixel[1] - 2.0 * pixel[0];
    if (yellowness > yellowest) {
      yellowest = yellowness;
      best = x;
    }
  }
  cairo_surface_destroy(image);
  return best;
}

// The column of the topmost pixel within `tolerance` (0 to 255, each channel)
// of the colour (red, green, blue, each 0 to 1) inside the box from (left, top)
// to (right, bottom) of a PNG file: where a curve or the marks drawn in that
// colour reach highest; -1 if the file is no PNG or no pixel has the colour.
inline int TopmostColumnOfColour(const std::string& png, double red, double green, double blue,
                                 int left, int top, int right, int bottom, int tolerance = 40) {
  cairo_surface_t* image = cairo_image_surface_create_from_png(png.c_str());
  int found = -1;
  if (cairo_surface_status(image) == CAIRO_STATUS_SUCCESS) {
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const auto near = [&](unsigned char channel, double wanted) {
      return std::abs(static_cast<int>(channel) - static_cast<int>(std::lround(255.0 * wanted))) <=
             tolerance;
    };
    for (int y = top; y < bottom && found < 0; ++y)
      for (int x = left; x < right; ++x) {
        const unsigned char* pixel = data + y * stride + 4 * x;  // blue, green, red, alpha
        if (near(pixel[2], red) && near(pixel[1], green) && near(pixel[0], blue)) {
          found = x;
          break;
        }
      }
  }
  cairo_surface_destroy(image);
  return found;
}

}  // namespace korvalin::testing
