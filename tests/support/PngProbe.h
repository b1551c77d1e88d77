// Reading back the pixels of a picture a command wrote, to test where it
// draws what.
#pragma once

#include <cairo.h>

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

}  // namespace korvalin::testing
