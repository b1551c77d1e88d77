// The data a table set was made from beside what the tables say: each value
// of the data against the tables' probability per solid angle toward the
// same direction, the tables scaled to the data by least squares.
#pragma once

#include <string>
#include <vector>

#include "korvalin/tables/models/MeasuredModel.h"
#include "korvalin/tables/data/ProfileCsv.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {

// The cut a picture of a comparison follows: along a (angles positive toward
// +a, negative toward -a) or along b (positive toward +b).
enum class Cut { A, B };

// The frame azimuth of the positive side of a cut: toward +a or +b.
double CutAzimuth(Cut cut);

// One value of the data at a direction in the ray frame of its node.
struct DataPoint {
  double polar;
  double azimuth;
  double value;  // intensity per solid angle, up to a constant
};

// The data of one node or curve against one table.
struct Comparison {
  std::string label;
  int tableNumber;
  std::vector<DataPoint> points;
  std::vector<double> tabulated;  // the table's density toward each point
  double scale = 0.0;             // the least-squares factor from density to data
  double rmsOfPeak = 0.0;         // RMS of data - scale * density, over the data's peak
  // The same over the lobe alone: the points whose data lie above LobeShare of
  // the peak, so that a long tail of near-zero points does not dilute it.
  double lobeRmsOfPeak = 0.0;
  std::size_t lobePoints = 0;
};

// The share of the data's peak above which a point belongs to the lobe.
constexpr double LobeShare = 0.01;

// The points of a profile curve along the cut; a one-sided curve on the positive side.
std::vector<DataPoint> ProfilePoints(const ProfileCurve& curve, Cut cut);

// The points of a measured incidence at a node, in that node's ray frame; a
// BSDF is multiplied by |cos theta_s|.
std::vector<DataPoint> IncidencePoints(const MeasuredIncidence& incidence, DataFrame frame,
                                       Quantity quantity);

// The comparison of the points with the table.
Comparison CompareWithTable(const std::string& label, int tableNumber, const ScatterTable& table,
                            std::vector<DataPoint> points);

// The signed angle along the cut of a point that lies on it (within half a
// degree of azimuth, or at G below that), or nothing.
std::optional<double> AngleAlongCut(const DataPoint& point, Cut cut);

}  // namespace korvalin::tables
