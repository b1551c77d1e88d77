// Table selection: fold the incidence into the tabulated quadrant and pick one
// of the four grid nodes around it with bilinear weights.
#pragma once

#include "sampling/UniformDeviate.h"
#include "tables/ScatterTable.h"

namespace korvalin {

// Signs that mirror the first-quadrant result back into the ray's quadrant.
struct MirrorSigns {
  double sx;
  double sy;
};

// Incidence polar angle theta from +z and folded azimuth phi in [0, 90], degrees.
struct IncidenceAngles {
  double theta;
  double phi;
  MirrorSigns signs;
};

// The table chosen for this call, with the values derived from it. Made anew
// in every call from the TableRow: two addresses and the cap sine the store
// computed at the load, so no state is kept between calls or threads.
struct SelectedTable {
  const double* polarQuantiles;
  const float (*azimuthQuantiles)[AzimuthQuantileCount];
  double capSine;  // sin(deg * PolarQuantiles[1] * 0.5)
};

// theta = acos(n) in degrees (n limited to [-1, 1]); phi = atan2(|m|, |l|) in
// degrees, with the signs of l and m kept; both 0 below 0.001 deg of incidence.
IncidenceAngles FoldIncidenceAngles(double l, double m, double n);

// The grid node (a, b) at or below the folded incidence, and the fractions of
// the way to the next polar node (f_theta) and the next azimuth node (f_phi),
// each in [0, 1): the bilinear weights of the four nodes around the incidence.
struct NeighbourNodes {
  int a;
  int b;
  double polarFraction;
  double azimuthFraction;
};

NeighbourNodes LocateNeighbourNodes(const IncidenceAngles& angles);

// Draws the TableNumber: node (a, b) below the angles, stepped up in polar with
// probability f_theta and in azimuth with probability f_phi (two nonzero deviates).
int ChooseNeighbourNode(const IncidenceAngles& angles, RandomGenerator& generator);

// Selects the table for the folded incidence. False, with `selected`
// unchanged, when the chosen node lies beyond the grid.
bool SelectScatterTable(const IncidenceAngles& angles, RandomGenerator& generator,
                        SelectedTable& selected);

}  // namespace korvalin
