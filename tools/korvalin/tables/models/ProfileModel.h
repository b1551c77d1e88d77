// The profile model: the pattern of a diffuser from its datasheet curves, one
// for a round diffuser, two (along a and along b) for an elliptical or line
// diffuser. A curve's positive angles lie toward alpha = 0 (curve A) or
// alpha = 90 (curve B), its negative angles toward alpha = 180 or 270.
#pragma once

#include "common/ToolResult.h"
#include "korvalin/tables/data/ProfileCsv.h"
#include "korvalin/tables/models/ScatterModel.h"

namespace korvalin::tables {

// How two curves make the pattern between the axes.
enum class Between {
  // I = Ia(G cos alpha) Ib(G sin alpha): exact for elliptical Gaussians and
  // rectangular flat-tops.
  Separable,
  // One shape stretched over an ellipse of the two half widths: exact for
  // elliptical Gaussians and flat-tops, where the curves have the same shape.
  Elliptical,
};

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

// One curve: the same pattern at every azimuth, I = Ia(G); a two-sided curve
// gives the mean of its two sides.
ToolResult<BuiltModel> MakeProfileModel(ProfileCurve a);

// Two curves joined by the rule `between`; for the elliptical rule a warning
// when their shapes differ by more than SameShapeTolerance.
ToolResult<BuiltModel> MakeProfileModel(ProfileCurve a, ProfileCurve b, Between between);

}  // namespace korvalin::tables
