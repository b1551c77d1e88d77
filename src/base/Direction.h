// The direction type every part of the library passes around.
#pragma once

namespace korvalin {

// Direction cosines (l, m, n) along the surface's local x, y, z axes.
struct Direction {
  double l;
  double m;
  double n;
};

}  // namespace korvalin
