/*
 * Turns a table row or table number into its incidence node: the node's angles, the incident
 * direction k and two frame directions a and b. Scattered directions are then built from polar and
 * azimuth angles measured about k in that frame.
 */
#include "tables/IncidenceNode.h"

#include <cmath>

namespace korvalin::tables {

// Row r gives the 1-based polar index r / AzimuthNodeCount + 1 and azimuth index r %
// AzimuthNodeCount + 1; each angle is the spacing times the 0-based index.
IncidenceNode IncidenceNodeOfRow(int row) {
  const int a = row / AzimuthNodeCount + 1;
  const int b = row % AzimuthNodeCount + 1;
  const double theta = PolarNodeSpacing * (a - 1);
  const double phi = AzimuthNodeSpacing * (b - 1);
  const Direction k{std::sin(theta * Deg) * std::cos(phi * Deg),
                    std::sin(theta * Deg) * std::sin(phi * Deg), std::cos(theta * Deg)};
  const IncidentRay ray = MakeIncidentRay(k);
  // The dot product of frameA with k is k.l k.n inverseG - k.n k.l inverseG = 0, so frameA is
  // perpendicular to the incident ray.
  const Direction frameA{k.n * ray.inverseG, 0.0, -k.l * ray.inverseG};
  const Direction frameB{-ray.ml * ray.inverseG, ray.g, -k.m * k.n * ray.inverseG};
  return IncidenceNode{TableNumberOfNode(a, b), theta, phi, k, frameA, frameB};
}

IncidenceNode IncidenceNodeOfNumber(int tableNumber) {
  return IncidenceNodeOfRow(TableRowOfNumber(tableNumber));
}

FrameAngles MakeFrameAngles(double polar, double azimuth) {
  return FrameAngles{polar,
                     azimuth,
                     std::sin(polar * Deg),
                     std::cos(polar * Deg),
                     std::sin(azimuth * Deg),
                     std::cos(azimuth * Deg)};
}

// Polar 0 gives k itself; at polar 90, azimuth 0 gives -a and azimuth 90 gives b.
Direction ScatteredDirection(const IncidenceNode& node, const FrameAngles& angles) {
  const double x = -angles.cosAzimuth * angles.sinPolar;
  const double y = angles.sinAzimuth * angles.sinPolar;
  const double r = angles.cosPolar;
  return Direction{r * node.k.l + x * node.a.l + y * node.b.l,
                   r * node.k.m + x * node.a.m + y * node.b.m,
                   r * node.k.n + x * node.a.n + y * node.b.n};
}

}  // namespace korvalin::tables
