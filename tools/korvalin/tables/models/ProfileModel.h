// The profile model: the pattern of a diffuser from its datasheet curves, one
// for a round diffuser, two (along a and along b) for an elliptical or line
// diffuser. A curve's positive angles lie toward +a (curve A) or +b (curve
// B), its negative angles toward -a or -b (common/FrameAxes.h).
#pragma once

#include "common/ToolResult.h"
#include "korvalin/tables/data/ProfileCsv.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// How two curves make the pattern between the axes.
enum class Between {
  // I = Ia(-G cos alpha) Ib(G sin alpha), the parts of G toward +a and +b:
  // exact for elliptical Gaussians and
  // rectangular flat-tops.
  Separable,
  // One shape stretched over an ellipse of the two half widths: exact for
  // elliptical Gaussians and flat-tops, where the curves have the same shape.
  Elliptical,
};

// Which side of the a axis curve A's positive angles lie on. Sets made before
// the tools counted angles positive toward +a put them toward -a; a two-sided
// curve A gives the mirror image of the pattern under that rule.
enum class CurveASide { TowardPlusA, TowardMinusA };

// The signed angle along curve A's positive side of the direction at (G, alpha).
double AngleAlongCurveA(double polar, double cosAzimuth, CurveASide side);

// The intensity of a curve at `angle`: linear between samples, zero beyond
// its ends; a one-sided curve is read at |angle| and held at its first
// sample toward the axis.
double ProfileIntensity(const ProfileCurve& curve, double angle);

// The half width of a curve: the mean distance between the outermost angles
// at which it falls to half its largest intensity (the ends of the curve
// where it does not fall that far); for a one-sided curve the outermost such
// angle itself. Above 0 for every curve a ProfileCsv reading accepts.
double HalfWidthOfCurve(const ProfileCurve& curve);

// The largest difference, in units of each curve's peak, between the two
// curves read at the same number of their own half widths from the axis.
double ShapeDifference(const ProfileCurve& a, const ProfileCurve& b);

// Differences of shape up to this fraction of the peak count as the same shape.
constexpr double SameShapeTolerance = 0.1;

// The RMS difference between a curve's two sides, I(t) and I(-t), over t
// from 0 to the curve's reach, in units of its peak; 0 for a one-sided curve.
double SideAsymmetry(const ProfileCurve& curve);

// One curve: the same pattern at every azimuth, I = Ia(G); a two-sided curve
// gives the mean of its two sides, with a warning that names its asymmetry.
ToolResult<BuiltModel> MakeProfileModel(ProfileCurve a);

// Two curves joined by the rule `between`; for the elliptical rule a warning
// when their shapes differ by more than SameShapeTolerance.
ToolResult<BuiltModel> MakeProfileModel(ProfileCurve a, ProfileCurve b, Between between,
                                        CurveASide side = CurveASide::TowardPlusA);

}  // namespace korvalin::tables
