// How far a BSDF is from the symmetry the library assumes: it mirrors the
// tables of the first quadrant into the others, which is right only when the
// light scattered at a mirrored incidence is the mirror image of the light
// scattered at the incidence itself, across the x axis and across the y axis.
#pragma once

#include <string>
#include <vector>

#include "base/Direction.h"
#include "korvalin/bsdfxml/BsdfFunction.h"

namespace korvalin::bsdfxml {

// Files whose asymmetry exceeds this are refused unless symmetrized.
constexpr double AsymmetryLimit = 0.05;

// The largest asymmetry found, at which incidence and across which axis.
struct Asymmetry {
  double distance = 0.0;  // total variation, 0 (symmetric) to 1
  int incidence = -1;     // index into the incidences measured; -1 when none has light
  std::string mirror;     // "the x axis" (y -> -y) or "the y axis" (x -> -x)
};

// The total variation between the light scattered at each incidence and the
// mirror image of the light scattered at its mirrored incidence, summed over
// cells of outgoing directions equal in projected solid angle (an odd count a
// side, so that the mirrors take cells onto cells; 15 a side or coarser where
// the data are), for both mirrors; the largest. Light moved within a cell by
// mirroring (a through-peak held by the data in the cell beside the pole) is
// not asymmetry.
Asymmetry MeasureAsymmetry(const BsdfFunction& bsdf, const std::vector<Direction>& incidences);

// The total variation between the normalised outgoing distributions of two
// BSDFs at one incidence, over the same cells.
double DistributionDistance(const BsdfFunction& a, const BsdfFunction& b, const Direction& in);

}  // namespace korvalin::bsdfxml
