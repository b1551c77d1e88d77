/*
 * Picks one call's scattering table from the incidence direction. FoldIncidenceAngles gives theta
 * and a first-quadrant phi with mirror signs, and LocateNeighbourNodes places them on the 5 by 15
 * degree grid. ChooseNeighbourNode then draws two nonzero deviates to step to a neighbouring node.
 * SelectScatterTable rejects numbers past MaxTableNumber and hands back the loaded table's
 * addresses and cap sine.
 */
#include "sampling/SelectScatterTable.h"

#include <algorithm>
#include <cmath>

#include "sampling/NonnegativeFloor.h"
#include "tables/ScatterTableSet.h"

namespace korvalin {
namespace {

// A uniform deviate on (0, 1]: zeros are redrawn.
double NonzeroDeviate(RandomGenerator& generator) {
  // Each zero that is redrawn takes one more value from the sequence, which shifts every later
  // draw of the call.
  double deviate = UniformDeviate(generator);
  while (deviate == 0.0) deviate = UniformDeviate(generator);
  return deviate;
}

// Table N of the loaded set with its cap sine.
SelectedTable SelectedTableOfNumber(int tableNumber) {
  const int row = TableRowOfNumber(tableNumber);
  const ScatterTable& table = ScatterTableAtRow(row);
  return SelectedTable{table.PolarQuantiles, table.AzimuthQuantiles, CapSineAtRow(row)};
}

}  // namespace

IncidenceAngles FoldIncidenceAngles(double l, double m, double n) {
  // Clamping keeps acos defined when rounding puts n just outside [-1, 1].
  IncidenceAngles angles{std::acos(std::clamp(n, -1.0, 1.0)) * InverseDeg, 0.0, {1.0, 1.0}};
  if (angles.theta < NormalIncidenceLimit) {
    angles.theta = 0.0;
    return angles;
  }
  angles.signs.sx = l < 0.0 ? -1.0 : 1.0;
  angles.signs.sy = m < 0.0 ? -1.0 : 1.0;
  // The absolute values fold phi into [0, 90], and the signs set above mirror the sample back.
  angles.phi = std::atan2(std::fabs(m), std::fabs(l)) * InverseDeg;
  return angles;
}

NeighbourNodes LocateNeighbourNodes(const IncidenceAngles& angles) {
  const int a = NonnegativeFloor(angles.theta / PolarNodeSpacing) + 1;
  const int b = NonnegativeFloor(angles.phi / AzimuthNodeSpacing) + 1;
  const double theta0 = PolarNodeSpacing * (a - 1);
  const double phi0 = AzimuthNodeSpacing * (b - 1);
  // For example, theta 12 and phi 40 give a = 3 and b = 3, with fractions (12 - 10) * 0.2 = 0.4
  // and 10 / 15.
  return NeighbourNodes{a, b, (angles.theta - theta0) * PolarNodeFraction,
                        (angles.phi - phi0) / AzimuthNodeSpacing};
}

int ChooseNeighbourNode(const IncidenceAngles& angles, RandomGenerator& generator) {
  const NeighbourNodes nodes = LocateNeighbourNodes(angles);
  const double r = NonzeroDeviate(generator);
  const double t = NonzeroDeviate(generator);
  // A sum of whole numbers this small is exact in doubles and needs no
  // rounding: formed in integers it is the same number.
  int number = TableNumberOfNode(nodes.a, nodes.b);
  // The polar step up happens with probability polarFraction, so a fraction of 0 never steps,
  // since r is above 0.
  if (r < nodes.polarFraction) number += 100;
  if (t < nodes.azimuthFraction) number += 1;
  return number;
}

bool SelectScatterTable(const IncidenceAngles& angles, RandomGenerator& generator,
                        SelectedTable& selected) {
  const int tableNumber = ChooseNeighbourNode(angles, generator);
  if (tableNumber > MaxTableNumber) return false;
  selected = SelectedTableOfNumber(tableNumber);
  return true;
}

}  // namespace korvalin
