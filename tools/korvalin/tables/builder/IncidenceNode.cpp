/*
 * Turns table rows and table numbers into grid nodes, each with its incidence angles and ray
 * frame. It also builds scattered directions in a node's frame from polar and azimuth angles given
 * in degrees.
 */
#include "korvalin/tables/builder/IncidenceNode.h"

#include <cmath>

namespace korvalin::tables {

IncidenceNode IncidenceNodeOfRow(int row) {
  // Each row splits into a 1-based polar index a and azimuth index b. For example, row
  // AzimuthNodeCount + 2 gives a = 2 and b = 3, so theta = PolarNodeSpacing and phi = 2
  // AzimuthNodeSpacing.
  const int a = row / AzimuthNodeCount + 1;
  const int b = row % AzimuthNodeCount + 1;
  const double theta = PolarNodeSpacing * (a - 1);
  const double phi = AzimuthNodeSpacing * (b - 1);
  return IncidenceNode{TableNumberOfNode(a, b), theta, phi,
                       MakeRayFrame(DirectionFromAngles(theta, phi))};
}

IncidenceNode IncidenceNodeOfNumber(int tableNumber) {
  return IncidenceNodeOfRow(TableRowOfNumber(tableNumber));
}

ModelAngles MakeModelAngles(double polar, double azimuth) {
  return ModelAngles{polar,
                     azimuth,
                     std::sin(polar * Deg),
                     std::cos(polar * Deg),
                     std::sin(azimuth * Deg),
                     std::cos(azimuth * Deg)};
}

Direction ScatteredDirection(const IncidenceNode& node, const ModelAngles& angles) {
  // The sines and cosines computed earlier are passed straight through, so they are not evaluated
  // again for each direction.
  return DirectionInFrame(node.frame, FrameSines{angles.sinPolar, angles.cosPolar,
                                                 angles.sinAzimuth, angles.cosAzimuth});
}

}  // namespace korvalin::tables
