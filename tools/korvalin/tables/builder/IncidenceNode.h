// The 35 incidence nodes of the table grid, each with the ray frame in which
// its table is written.
#pragma once

#include "common/RayFrame.h"

namespace korvalin::tables {

// One grid node: its table number, its incidence angles in degrees, and the
// frame of its incident direction k, in which its table is written.
struct IncidenceNode {
  int tableNumber;
  double theta;  // incidence polar angle from +z
  double phi;    // incidence azimuth within the first quadrant
  RayFrame frame;
};

// The node loaded at TableRow k (0 to 34).
IncidenceNode IncidenceNodeOfRow(int row);

// The node named by a table number (101 to 507).
IncidenceNode IncidenceNodeOfNumber(int tableNumber);

// A scattered direction in the ray frame, with its sines and cosines ready:
// polar angle G from k and azimuth alpha, 0 toward -a and 90 degrees toward +b.
struct ModelAngles {
  double polar;
  double azimuth;
  double sinPolar;
  double cosPolar;
  double sinAzimuth;
  double cosAzimuth;
};

// The sines and cosines of polar angle G and azimuth alpha, in degrees.
ModelAngles MakeModelAngles(double polar, double azimuth);

// The direction cos G k + X a + Y b with X = -cos alpha sin G and
// Y = sin alpha sin G: the direction the library builds from G and alpha on
// the grid, where both mirror signs are +1.
Direction ScatteredDirection(const IncidenceNode& node, const ModelAngles& angles);

}  // namespace korvalin::tables
