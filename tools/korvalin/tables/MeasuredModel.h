// The measured model: each node's relative intensity sampled on a grid of
// polar angle G by azimuth alpha in the ray frame, bilinear between samples.
#pragma once

#include <vector>

#include "korvalin/tables/ScatterModel.h"

namespace korvalin::tables {

// One node's samples: values[p * azimuths.size() + q] is the intensity at
// polars[p] and azimuths[q]. Both axes increase; polars lie in [0, 180] and
// azimuths in [0, 360).
struct MeasuredGrid {
  std::vector<double> polars;
  std::vector<double> azimuths;
  std::vector<double> values;
};

// The intensity of a grid at G and alpha: bilinear between samples, periodic
// in alpha (from the last azimuth round to the first), held at the first polar
// row toward G = 0, and zero beyond the last polar row.
double MeasuredIntensity(const MeasuredGrid& grid, double polar, double azimuth);

// A model from 35 grids in TableRow order.
ModelOrError MakeMeasuredModel(std::vector<MeasuredGrid> grids);

}  // namespace korvalin::tables
