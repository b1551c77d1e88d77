// The measured model: relative values sampled at one or more incidences on a
// grid of two angles of the scattered direction, bilinear between samples,
// carried to the 35 nodes by a declared rule where a node has no data of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// One incidence's samples: values[p * azimuths.size() + q] is the value at
// polars[p] and azimuths[q]. Both axes increase; polars lie in [0, 180] and
// azimuths in [0, 360).
struct MeasuredGrid {
  std::vector<double> polars;
  std::vector<double> azimuths;
  std::vector<double> values;
};

// The frame of a grid's two angles: the ray frame of its incidence (polar
// angle G from the incident ray, azimuth alpha), or the surface frame (theta_s
// from the normal +z, phi_s from +x toward +y).
enum class DataFrame { Ray, Surface };

// How the data of measured incidences reach a node without data of its own.
enum class Extension {
  None,              // every node needs its own data
  RayFrame,          // the same pattern in G and alpha at every incidence
  DirectionCosines,  // the same pattern in beta - beta0, cut outside the unit disc
};

// What the values are: intensity per solid angle, or a BSDF, which is
// multiplied by |cos theta_s| to give intensity.
enum class Quantity { Intensity, Bsdf };

struct MeasuredRules {
  DataFrame frame = DataFrame::Ray;
  Extension extension = Extension::None;
  Quantity quantity = Quantity::Intensity;
};

// The samples of one incidence (theta_in from +z, phi_in from +x, degrees),
// with the CSV line of its first sample.
struct MeasuredIncidence {
  double theta;
  double phi;
  std::int64_t firstLine;
  MeasuredGrid grid;
};

// The value of a grid at polar and azimuth: bilinear between samples,
// periodic in the azimuth (from the last azimuth round to the first), held at
// the first polar row toward 0, and zero beyond the last polar row.
double MeasuredIntensity(const MeasuredGrid& grid, double polar, double azimuth);

// theta_s and phi_s of a unit direction in the surface frame, degrees; phi_s in [0, 360).
FrameAngles SurfaceAngles(const Direction& d);

// The direction whose direction cosines (l, m) are those of d moved by
// to - from, on d's side of the surface; nothing where they leave the unit disc.
std::optional<Direction> ShiftInDirectionCosines(const Direction& d, const Direction& from,
                                                 const Direction& to);

// The TableRow of the node at these incidence angles, if they are exactly a node's.
std::optional<int> NodeRowOf(double theta, double phi);

// An incidence for messages: "node 203 (theta_in 5, phi_in 30)" on the grid,
// "incidence theta_in 7, phi_in 30" off it.
std::string IncidenceName(double theta, double phi);

// The model of the incidences under the rules, or every problem, each naming
// the file (`name`) and the line or node: with no extension, incidences off
// the grid and nodes without data; with one, incidences with no value above 0.
ToolResult<BuiltModel> MakeMeasuredModel(std::vector<MeasuredIncidence> incidences,
                                         const MeasuredRules& rules, const std::string& name);

}  // namespace korvalin::tables
