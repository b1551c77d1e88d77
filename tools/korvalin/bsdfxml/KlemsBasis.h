// A Klems angle basis: the hemisphere cut into bands of polar angle, each
// band into equal patches of azimuth, patch j of a band centred at
// phi = 360 j / n. A direction's patch is found from its polar angle theta
// from +z and its azimuth phi from +x.
#pragma once

#include <string>
#include <vector>

#include "base/Direction.h"

namespace korvalin::bsdfxml {

// One band: polar angles from `lower` to `upper` degrees, cut into `patches`;
// `line` is the line of the file that defines it, 0 for a basis korvalin knows.
struct KlemsBand {
  double lower;
  double upper;
  int patches;
  int line = 0;
};

struct KlemsBasis {
  std::string name;
  std::vector<KlemsBand> bands;  // from the pole outward, the last ending at 90 degrees
};

// The three bases the format names: "LBNL/Klems Full" (145 patches), "Half"
// (77) and "Quarter" (41); nothing for another name.
const KlemsBasis* NamedKlemsBasis(const std::string& name);
const KlemsBasis& KlemsFullBasis();

// The number of patches of a basis.
int PatchCount(const KlemsBasis& basis);

// The index of the first patch of band `band`.
int FirstPatchOfBand(const KlemsBasis& basis, int band);

// The band of a patch.
int BandOfPatch(const KlemsBasis& basis, int patch);

// The centre of a band's polar angles: 0 for the band around the pole, else
// the middle of its bounds.
double BandCentre(const KlemsBand& band);

// The projected solid angle of one patch of a band: pi (cos^2 lower - cos^2 upper) / n.
double PatchProjectedSolidAngle(const KlemsBand& band);

// The band holding polar angle theta (degrees, 0 to 90), bounds belonging to the band above.
int BandOfPolarAngle(const KlemsBasis& basis, double theta);

// The patch of band `band` holding azimuth phi (degrees, any value).
int PatchOfAzimuth(const KlemsBasis& basis, int band, double phi);

// The patch holding a direction of the +z hemisphere (n >= 0).
int PatchOfDirection(const KlemsBasis& basis, const Direction& d);

// The direction at the centre of a patch: its band's centre and phi = 360 j / n.
Direction PatchCentreDirection(const KlemsBasis& basis, int patch);

// The patch that holds the mirror image of patch `patch` across the x axis
// (y -> -y: phi -> -phi) or across the y axis (x -> -x: phi -> 180 - phi).
int PatchMirroredInY(const KlemsBasis& basis, int patch);
int PatchMirroredInX(const KlemsBasis& basis, int patch);

// Why bands read from a file do not cut the hemisphere into a basis, or empty.
std::string BasisProblem(const std::vector<KlemsBand>& bands);

}  // namespace korvalin::bsdfxml
