// The measured values a fit works on: each the intensity toward a scattered
// direction at one incidence, with its polar angle G and azimuth alpha in that
// incidence's ray frame (where the gaussian models are defined), the direction
// itself and its squared distance in direction cosines from the incident ray
// (for the abg model), the solid angle of its
// grid cell, and that cell's place in the grid it was read from.
#pragma once

#include <string>
#include <vector>

#include "common/RayFrame.h"
#include "korvalin/tables/data/ProfileCsv.h"
#include "korvalin/tables/models/MeasuredModel.h"

namespace korvalin::fit {

struct FitPoint {
  int incidence;      // index into FitData::incidences
  double polar;       // G, degrees from the incident ray
  double cosAzimuth;  // cos alpha in the ray frame
  double sinAzimuth;  // sin alpha in the ray frame
  Direction s;        // the scattered direction, surface frame
  double beta2;  // |beta - beta0|^2: squared distance in direction cosines from the incident ray
  double value;  // intensity per solid angle (a BSDF times |cos theta_s|)
  double solidAngle;  // of the point's grid cell, steradians; 0 for points of a profile
  int row;            // the cell's polar row in the grid read
  int column;         // the cell's azimuth column in the grid read
};

// One incidence of the data, with the grid its points were read on (empty
// axes for profiles, which have no grid).
struct FitIncidence {
  std::string name;  // as in messages: "node 203 (theta_in 5, phi_in 30)"
  double theta;
  double phi;
  RayFrame frame;
  std::vector<double> gridPolars;    // the rows' angles in the data's own frame
  std::vector<double> gridAzimuths;  // the columns' angles
};

struct FitData {
  std::string source;  // file names, for the report and the fit file
  std::vector<FitIncidence> incidences;
  std::vector<FitPoint> points;
};

// A point of incidence `index` toward direction s, with no value: where a
// fitted model is read off the data's grid.
FitPoint PointToward(const FitData& data, int index, const Direction& s);

// The solid angles of the cells of a grid of polar rows by azimuth columns
// (degrees), each cell reaching halfway to its neighbours: rows from the first
// row's lower half step (not below 0) to the last row's upper half step (not
// beyond 180), columns round the full turn.
std::vector<double> CellSolidAngles(const std::vector<double>& polars,
                                    const std::vector<double>& azimuths);

// The points of measured incidences whose grids lie in `frame` and hold `quantity`;
// cells marked false in `present` (when given, one vector per incidence) are left out.
FitData PointsOfScan(const std::vector<tables::MeasuredIncidence>& incidences,
                     tables::DataFrame frame, tables::Quantity quantity, const std::string& source,
                     const std::vector<std::vector<bool>>& present = {});

// The points of one or two profile curves of a diffuser at normal incidence:
// curve a positive toward +a (negative toward -a), curve b positive toward +b.
FitData PointsOfProfiles(const tables::ProfileCurve& a, const tables::ProfileCurve* b,
                         const std::string& source);

}  // namespace korvalin::fit
