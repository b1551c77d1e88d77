/*
 * Holds the three named Klems bases and the arithmetic on patch indices. Patches are numbered band
 * by band from the pole, so FirstPatchOfBand and BandOfPatch convert between a flat index and a
 * band plus position j by summing patch counts. Directions go to patches through BandOfPolarAngle
 * and then PatchOfAzimuth, and back through PatchCentreDirection. BasisProblem checks bands read
 * from a file against the rules the named bases keep.
 */
#include "korvalin/bsdfxml/KlemsBasis.h"

#include <cmath>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "korvalin/bsdfxml/Hemisphere.h"
#include "common/TurnAngles.h"

namespace korvalin::bsdfxml {
namespace {

// The polar angle at which every basis ends: the plane of the surface.
constexpr double HorizonAngle = 90.0;

// Bounds closer than this count as equal (the files write them to six decimals).
constexpr double BoundTolerance = 1e-6;

// Bands from their upper bounds and patch counts, the first starting at the pole.
KlemsBasis BasisOfBounds(const char* name, const std::vector<double>& uppers,
                         const std::vector<int>& patches) {
  // uppers and patches must have the same length; each band starts where the one before it ended,
  // the first at 0.
  KlemsBasis basis{name, {}};
  double lower = 0.0;
  for (std::size_t i = 0; i < uppers.size(); ++i) {
    basis.bands.push_back({lower, uppers[i], patches[i]});
    lower = uppers[i];
  }
  return basis;
}

const std::vector<KlemsBasis>& NamedBases() {
  // Built once on the first call, so the pointers NamedKlemsBasis returns stay valid; index 0 must
  // stay the Full basis that KlemsFullBasis reads.
  static const std::vector<KlemsBasis> bases = {
      BasisOfBounds("LBNL/Klems Full", {5, 15, 25, 35, 45, 55, 65, 75, 90},
                    {1, 8, 16, 20, 24, 24, 24, 16, 12}),
      BasisOfBounds("LBNL/Klems Half", {6.5, 19.5, 32.5, 45.5, 58.5, 71.5, 90},
                    {1, 8, 12, 16, 20, 12, 8}),
      BasisOfBounds("LBNL/Klems Quarter", {9, 27, 45, 63, 90}, {1, 8, 12, 12, 8}),
  };
  return bases;
}

// phi wrapped into [0, 360).
double WrappedAzimuth(double phi) {
  double wrapped = std::fmod(phi, FullTurn);
  // std::fmod keeps the sign of phi, so a negative remainder is lifted by one turn: -30 becomes
  // 330.
  if (wrapped < 0.0) wrapped += FullTurn;
  return wrapped;
}

}  // namespace

const KlemsBasis* NamedKlemsBasis(const std::string& name) {
  for (const KlemsBasis& basis : NamedBases())
    if (basis.name == name) return &basis;
  return nullptr;
}

const KlemsBasis& KlemsFullBasis() { return NamedBases()[0]; }

int PatchCount(const KlemsBasis& basis) {
  int count = 0;
  for (const KlemsBand& band : basis.bands) count += band.patches;
  return count;
}

int FirstPatchOfBand(const KlemsBasis& basis, int band) {
  int first = 0;
  for (int b = 0; b < band; ++b) first += basis.bands[b].patches;
  return first;
}

int BandOfPatch(const KlemsBasis& basis, int patch) {
  int band = 0;
  while (patch >= basis.bands[band].patches) patch -= basis.bands[band++].patches;
  return band;
}

double BandCentre(const KlemsBand& band) {
  return band.lower == 0.0 ? 0.0 : 0.5 * (band.lower + band.upper);
}

double PatchProjectedSolidAngle(const KlemsBand& band) {
  const double cosLower = std::cos(band.lower * Deg);
  const double cosUpper = std::cos(band.upper * Deg);
  // The cos^2 differences over bands from 0 to 90 degrees sum to 1, so all patches of such a basis
  // together hold pi.
  return Pi * (cosLower * cosLower - cosUpper * cosUpper) / band.patches;
}

int BandOfPolarAngle(const KlemsBasis& basis, double theta) {
  const int last = static_cast<int>(basis.bands.size()) - 1;
  // A bound goes to the band above: theta 5 is band 1 of Full. Any theta past the last band's
  // lower bound lands in the last band.
  for (int band = 0; band < last; ++band)
    if (theta < basis.bands[band].upper) return band;
  return last;
}

int PatchOfAzimuth(const KlemsBasis& basis, int band, double phi) {
  const int n = basis.bands[band].patches;
  const double width = FullTurn / n;
  // Shifting by half a width centres patch j on 360 j / n. With n = 8 (45 each), phi 350 wraps to
  // 12.5, giving patch 0, and phi 22.5 gives patch 1.
  const int j = static_cast<int>(std::floor(WrappedAzimuth(phi + 0.5 * width) / width));
  // Rounding can make j equal n, as when a tiny negative phi wraps to a full turn; that is patch
  // 0.
  return FirstPatchOfBand(basis, band) + (j >= n ? 0 : j);
}

int PatchOfDirection(const KlemsBasis& basis, const Direction& d) {
  const double theta = std::atan2(std::hypot(d.l, d.m), d.n) * InverseDeg;
  const int band = BandOfPolarAngle(basis, theta);
  return PatchOfAzimuth(basis, band, std::atan2(d.m, d.l) * InverseDeg);
}

Direction PatchCentreDirection(const KlemsBasis& basis, int patch) {
  const int band = BandOfPatch(basis, patch);
  const int j = patch - FirstPatchOfBand(basis, band);
  const double theta = BandCentre(basis.bands[band]) * Deg;
  const double phi = FullTurn * j / basis.bands[band].patches * Deg;
  return {std::sin(theta) * std::cos(phi), std::sin(theta) * std::sin(phi), std::cos(theta)};
}

int PatchMirroredInY(const KlemsBasis& basis, int patch) {
  const int band = BandOfPatch(basis, patch);
  const int first = FirstPatchOfBand(basis, band);
  const int n = basis.bands[band].patches;
  // With n = 8, j 1 goes to 7, and j 0 stays 0.
  return first + (n - (patch - first)) % n;
}

int PatchMirroredInX(const KlemsBasis& basis, int patch) {
  const int band = BandOfPatch(basis, patch);
  const int first = FirstPatchOfBand(basis, band);
  const int n = basis.bands[band].patches;
  if (n % 2 != 0) return patch;  // only the band around the pole has one patch
  // C++ % of a negative number is negative, hence the added n: with n = 8, j 5 gives -1 and then
  // 7.
  return first + ((n / 2 - (patch - first)) % n + n) % n;
}

std::string BasisProblem(const std::vector<KlemsBand>& bands) {
  if (bands.empty()) return "no AngleBasisBlock";
  double lower = 0.0;
  for (std::size_t i = 0; i < bands.size(); ++i) {
    const KlemsBand& band = bands[i];
    // "AngleBasisBlock 3 (line 40)": the block as the file has it.
    const std::string block = band.line > 0
                                  ? fmt::format("AngleBasisBlock {} (line {})", i + 1, band.line)
                                  : fmt::format("AngleBasisBlock {}", i + 1);
    // Written as !(... <= ...) so that a NaN bound also fails.
    if (!(std::fabs(band.lower - lower) <= BoundTolerance) || !(band.upper > band.lower))
      return fmt::format("{} spans {} to {} degrees; it should start at {}", block, band.lower,
                         band.upper, lower);
    if (band.patches < 1 || band.patches > 3600 || (band.patches % 2 != 0 && band.patches != 1))
      return fmt::format("{} has nPhis {}: 1, or an even count up to 3600", block, band.patches);
    if (i > 0 && band.patches == 1)
      return fmt::format("{} has one patch away from the pole", block);
    lower = band.upper;
  }
  if (!(std::fabs(lower - HorizonAngle) <= BoundTolerance))
    return fmt::format("the AngleBasisBlocks end at {} degrees, not at 90", lower);
  return {};
}

}  // namespace korvalin::bsdfxml
