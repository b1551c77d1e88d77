// The map between the directions of a hemisphere and the unit square that
// tensor trees are indexed by: a direction's (x, y) lies on the unit disk, and
// the Shirley-Chiu concentric map takes the disk onto the square keeping
// area, so equal areas of the square hold equal projected solid angle.
#pragma once

#include <cmath>

namespace korvalin::bsdfxml {

constexpr double Pi = 3.14159265358979323846;

// A point of the unit square [0, 1]^2.
struct SquarePoint {
  double s;
  double t;
};

// A point of the unit disk.
struct DiskPoint {
  double x;
  double y;
};

// The concentric map from the disk to the square: the disk's rings of radius r
// go to the boundaries of the squares [-r, r]^2 around the centre (0.5, 0.5).
SquarePoint SquareOfDisk(DiskPoint p);

// Its inverse: a = 2s - 1 and b = 2t - 1 give radius max(|a|, |b|) and an angle
// that runs linearly along each side of that square.
DiskPoint DiskOfSquare(SquarePoint q);

}  // namespace korvalin::bsdfxml
