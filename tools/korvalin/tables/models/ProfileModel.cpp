/*
 * Turns one or two datasheet profile curves into a scatter model. ProfileModelOfCsv reads the
 * profile options from a ModelChoice, reads each CSV with ReadProfileCsv, and hands the curves to
 * MakeProfileModel. One curve gives the round model, and two give the separable or the elliptical
 * model. Each model reads its curves through ProfileIntensity and reports its support and finest
 * feature from the curves' reach and sample spacing. The warnings and notes from reading the files
 * are merged into the built model, with the file warnings placed ahead of the model's own.
 * ProfileEntry declares the options and the data rules that the registry shows in --help.
 */
#include "korvalin/tables/models/ProfileModel.h"
#include "korvalin/tables/models/ModelRegistry.h"
#include "korvalin/tables/data/CsvFields.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

// Points at which ShapeDifference compares the two curves, over both sides.
constexpr int ShapeComparisonPoints = 801;

// The largest intensity of a curve.
double PeakOf(const ProfileCurve& curve) {
  // Dereferences the maximum directly, so the curve must hold at least one sample.
  return *std::max_element(curve.intensities.begin(), curve.intensities.end());
}

// The angle beyond which a curve is zero on either side.
double ReachOf(const ProfileCurve& curve) {
  // Reach is the larger end magnitude: a curve over -10...20 gives 20, and a one-sided curve over
  // 0...15 gives 15.
  return std::max(std::fabs(curve.angles.front()), std::fabs(curve.angles.back()));
}

// The finest spacing of a curve's samples.
double FinestSpacing(const ProfileCurve& curve) {
  // Starting from the reach means a curve with one sample reports its reach; angles 0, 1, 3 give
  // 1.
  double spacing = ReachOf(curve);
  for (std::size_t i = 1; i < curve.angles.size(); ++i)
    spacing = std::min(spacing, curve.angles[i] - curve.angles[i - 1]);
  return spacing;
}

// Where a piece from (x0, y0) to (x1, y1) crosses the level y.
double CrossingOf(double x0, double y0, double x1, double y1, double y) {
  // Linear interpolation on the piece: (2, 10) to (4, 0) at level 5 gives 2 + 5/10 * 2 = 3.
  return x0 + (y0 - y) / (y0 - y1) * (x1 - x0);
}

// The outermost angle toward +angle at which the curve falls to `level`.
double OutermostCrossingUp(const ProfileCurve& curve, double level) {
  const auto& x = curve.angles;
  const auto& y = curve.intensities;
  // Walks inward from the last sample; it stops at the peak at the latest, because
  // HalfWidthOfCurve passes half the peak.
  std::size_t i = x.size() - 1;
  while (y[i] < level) --i;  // the peak is at or above the level
  // When the last sample is still at or above the level, the curve never falls that far on this
  // side, so its end counts as the crossing.
  if (i == x.size() - 1) return x[i];
  // Sample i+1 is below the level and sample i is not, so the crossing lies between them.
  return CrossingOf(x[i], y[i], x[i + 1], y[i + 1], level);
}

// The outermost angle toward -angle at which the curve falls to `level`.
double OutermostCrossingDown(const ProfileCurve& curve, double level) {
  const auto& x = curve.angles;
  const auto& y = curve.intensities;
  // This mirrors OutermostCrossingUp, walking outward-in from the first sample.
  std::size_t i = 0;
  while (y[i] < level) ++i;
  if (i == 0) return x[0];
  return CrossingOf(x[i], y[i], x[i - 1], y[i - 1], level);
}

// 1 for angles of 0 and above, -1 below: the side of the axis a projection falls on.
double SideOf(double value) { return value < 0.0 ? -1.0 : 1.0; }

// One curve as a pattern that is the same at every azimuth.
class RoundProfileModel : public ScatterModel {
 public:
  explicit RoundProfileModel(ProfileCurve a) : a_(std::move(a)) {}
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    if (!IsTwoSided(a_)) return ProfileIntensity(a_, angles.polar);
    // Averages both sides into a ring: I(5) = 8 and I(-5) = 4 give 6 at G = 5.
    return 0.5 * (ProfileIntensity(a_, angles.polar) + ProfileIntensity(a_, -angles.polar));
  }
  double SupportEnd(const IncidenceNode&) const override { return ReachOf(a_); }
  double FeatureWidth(const IncidenceNode&) const override { return FinestSpacing(a_); }
  bool DependsOnAzimuth() const override { return false; }
  // Every node shares the pattern because the incidence node is never read.
  bool SameForEveryNode() const override { return true; }

 private:
  ProfileCurve a_;
};

// The behaviour both two-curve rules share: support, feature width, azimuth.
class TwoCurveProfileModel : public ScatterModel {
 public:
  // The curves are held by value, and the derived rules read them through a_, b_ and side_.
  TwoCurveProfileModel(ProfileCurve a, ProfileCurve b, CurveASide side)
      : a_(std::move(a)), b_(std::move(b)), side_(side) {}
  // The finer sampling of the two curves bounds the smallest feature.
  double FeatureWidth(const IncidenceNode&) const override {
    return std::min(FinestSpacing(a_), FinestSpacing(b_));
  }
  bool DependsOnAzimuth() const override { return true; }
  bool SameForEveryNode() const override { return true; }

 protected:
  ProfileCurve a_;
  ProfileCurve b_;
  CurveASide side_;
};

class SeparableProfileModel : public TwoCurveProfileModel {
 public:
  using TwoCurveProfileModel::TwoCurveProfileModel;
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    // Curve A is read at G's projection onto the a axis and curve B at G sin alpha, and the two
    // are multiplied.
    return ProfileIntensity(a_, AngleAlongCurveA(angles.polar, angles.cosAzimuth, side_)) *
           ProfileIntensity(b_, angles.polar * angles.sinAzimuth);
  }
  // Nonzero only where both projections lie within their curves' reach.
  double SupportEnd(const IncidenceNode&) const override {
    // Both projections stay within reach only while G is at most hypot(reachA, reachB): reaches 30
    // and 40 give 50, capped at BackwardPolarAngle.
    return std::min(std::hypot(ReachOf(a_), ReachOf(b_)), BackwardPolarAngle);
  }
};

// With u = cos(alpha)/wA and v = sin(alpha)/wB, the direction lies rho = G
// hypot(u, v) half widths out on the stretched shape; the shape there is the
// blend cos^2 psi Ia(rho wA)/peakA + sin^2 psi Ib(rho wB)/peakB of the two
// curves, psi the direction's angle on the ellipse (u = cos psi hypot(u, v)).
class EllipticalProfileModel : public TwoCurveProfileModel {
 public:
  // The base class is constructed first, so a_ and b_ already hold the moved curves when the half
  // widths and peaks are computed once here.
  EllipticalProfileModel(ProfileCurve a, ProfileCurve b, CurveASide side)
      : TwoCurveProfileModel(std::move(a), std::move(b), side),
        halfWidthA_(HalfWidthOfCurve(a_)),
        halfWidthB_(HalfWidthOfCurve(b_)),
        peakA_(PeakOf(a_)),
        peakB_(PeakOf(b_)) {}
  double Intensity(const IncidenceNode&, const ModelAngles& angles) const override {
    // u is the direction's part along curve A's positive side.
    const double u = AngleAlongCurveA(1.0, angles.cosAzimuth, side_) / halfWidthA_;
    const double v = angles.sinAzimuth / halfWidthB_;
    const double r = std::hypot(u, v);
    const double rho = angles.polar * r;
    // The weights are cos^2 psi and sin^2 psi and sum to 1. At alpha = 0, v = 0 and weightA = 1,
    // so rho * halfWidthA_ = G and the result is Ia(+-G)/peakA.
    const double weightA = (u / r) * (u / r);
    const double weightB = (v / r) * (v / r);
    // SideOf picks which side of a two-sided curve is read; a one-sided curve folds the sign away
    // in ProfileIntensity.
    return weightA * ProfileIntensity(a_, SideOf(u) * rho * halfWidthA_) / peakA_ +
           weightB * ProfileIntensity(b_, SideOf(v) * rho * halfWidthB_) / peakB_;
  }
  // rho is at least G over the larger half width, and each curve is zero
  // beyond its reach in its own half widths.
  double SupportEnd(const IncidenceNode&) const override {
    // rho >= G / max half width, so G beyond reachInHalfWidths * max half width is zero. Reaches
    // 30 and 20 with half widths 10 and 5 give max(3, 4) * 10 = 40.
    const double reachInHalfWidths = std::max(ReachOf(a_) / halfWidthA_, ReachOf(b_) / halfWidthB_);
    return std::min(reachInHalfWidths * std::max(halfWidthA_, halfWidthB_), BackwardPolarAngle);
  }

 private:
  double halfWidthA_;
  double halfWidthB_;
  double peakA_;
  double peakB_;
};

}  // namespace

// TowardMinusA mirrors the pattern along a by negating the projection.
double AngleAlongCurveA(double polar, double cosAzimuth, CurveASide side) {
  // Toward +a is -cos(alpha) sin G in the frame (common/FrameAxes.h).
  return side == CurveASide::TowardPlusA ? -polar * cosAzimuth : polar * cosAzimuth;
}

double ProfileIntensity(const ProfileCurve& curve, double angle) {
  const auto& x = curve.angles;
  const auto& y = curve.intensities;
  // A one-sided curve is symmetric, so negative angles fold onto positive ones.
  if (!IsTwoSided(curve)) angle = std::fabs(angle);
  if (angle > x.back()) return 0.0;
  // Below the first sample, a two-sided curve is zero; a one-sided curve starting at 2 degrees and
  // read at 0 gives its first value.
  if (angle < x.front()) return IsTwoSided(curve) ? 0.0 : y.front();
  const auto above = std::upper_bound(x.begin(), x.end(), angle);
  // Here upper_bound reaches the end only when the angle equals the last sample.
  if (above == x.end()) return y.back();
  const std::size_t i = static_cast<std::size_t>(above - x.begin());
  // t lies in [0, 1): samples at 0 and 10 with values 4 and 2 give 3 at angle 5.
  const double t = (angle - x[i - 1]) / (x[i] - x[i - 1]);
  return (1.0 - t) * y[i - 1] + t * y[i];
}

double HalfWidthOfCurve(const ProfileCurve& curve) {
  const double level = 0.5 * PeakOf(curve);
  const double up = OutermostCrossingUp(curve, level);
  if (!IsTwoSided(curve)) return up;
  // Two-sided half width is half the span between the crossings: crossings at +6 and -4 give 5.
  return 0.5 * (up - OutermostCrossingDown(curve, level));
}

double ShapeDifference(const ProfileCurve& a, const ProfileCurve& b) {
  const double widthA = HalfWidthOfCurve(a);
  const double widthB = HalfWidthOfCurve(b);
  // Spans the farther reach in half widths so both curves are compared out to where each is zero.
  const double reach = std::max(ReachOf(a) / widthA, ReachOf(b) / widthB);
  const double peakA = PeakOf(a);
  const double peakB = PeakOf(b);
  double largest = 0.0;
  for (int k = 0; k < ShapeComparisonPoints; ++k) {
    // t runs evenly from -reach to +reach over 801 points; one-sided curves fold the negative t.
    const double t = reach * (2.0 * k / (ShapeComparisonPoints - 1) - 1.0);
    const double difference =
        ProfileIntensity(a, t * widthA) / peakA - ProfileIntensity(b, t * widthB) / peakB;
    largest = std::max(largest, std::fabs(difference));
  }
  return largest;
}

double SideAsymmetry(const ProfileCurve& curve) {
  if (!IsTwoSided(curve)) return 0.0;
  const double reach = ReachOf(curve);
  double sum = 0.0;
  for (int k = 0; k < ShapeComparisonPoints; ++k) {
    // Only t from 0 to reach is needed because each step compares t with -t.
    const double t = reach * k / (ShapeComparisonPoints - 1);
    const double difference = ProfileIntensity(curve, t) - ProfileIntensity(curve, -t);
    sum += difference * difference;
  }
  // RMS over the 801 points, divided by the peak so it is a fraction of it.
  return std::sqrt(sum / ShapeComparisonPoints) / PeakOf(curve);
}

ToolResult<BuiltModel> MakeProfileModel(ProfileCurve a) {
  std::vector<std::string> warnings;
  // Only a two-sided curve warns; a one-sided curve is symmetric already.
  if (IsTwoSided(a))
    warnings.push_back(fmt::format(
        "--csv-a alone: the pattern is the same at every azimuth, so the two sides of this "
        "two-sided curve are averaged into a ring; they differ by an RMS {:.1f}% of the peak "
        "(give --csv-b and --between to keep the sides apart)",
        100.0 * SideAsymmetry(a)));
  return BuiltModel{std::make_unique<RoundProfileModel>(std::move(a)), std::move(warnings)};
}

ToolResult<BuiltModel> MakeProfileModel(ProfileCurve a, ProfileCurve b, Between between,
                                        CurveASide side) {
  // The separable rule makes no shape check and adds no warnings.
  if (between == Between::Separable)
    return BuiltModel{std::make_unique<SeparableProfileModel>(std::move(a), std::move(b), side)};
  std::vector<std::string> warnings;
  const double difference = ShapeDifference(a, b);
  if (difference > SameShapeTolerance)
    warnings.push_back(fmt::format(
        "--between elliptical: the two curves differ in shape by up to {:.0f}% of the peak once "
        "scaled to the same half width ({:g} and {:g} degrees); between the axes the pattern is a "
        "blend of the two shapes (--between separable multiplies the curves instead)",
        100.0 * difference, HalfWidthOfCurve(a), HalfWidthOfCurve(b)));
  return BuiltModel{std::make_unique<EllipticalProfileModel>(std::move(a), std::move(b), side),
                    std::move(warnings)};
}

}  // namespace korvalin::tables

namespace korvalin::tables {
namespace {

// The profile model of one or two curves, or the problems of their files.
ToolResult<BuiltModel> ProfileModelOfCsv(const ModelChoice& choice) {
  const std::string csvA = choice.Text("--csv-a");
  const std::string csvB = choice.Text("--csv-b");
  const std::string between = choice.Text("--between");
  // --csv-b and --between must be given together; either one alone is rejected.
  if (!csvB.empty() && between.empty())
    return ToolError{"--csv-b needs --between separable or --between elliptical"};
  if (csvB.empty() && !between.empty()) return ToolError{"--between needs --csv-b"};
  // The unit is passed only when --angles-in was given on the command line, so its default does
  // not take effect here.
  const SaidAngleUnit unit =
      choice.Given("--angles-in") ? AngleUnitNamed(choice.Text("--angles-in")) : std::nullopt;
  ProfileReading a = ReadProfileCsv(csvA, unit);
  // Errors in curve A return before curve B is read.
  if (!a.errors.empty()) return ToolError{JoinedProblems(a.errors)};
  if (csvB.empty()) {
    ToolResult<BuiltModel> made = MakeProfileModel(std::move(a.curve));
    if (made) {
      made->notes = std::move(a.notes);
      // Reading warnings are placed ahead of the model's own averaging warning.
      made->warnings.insert(made->warnings.begin(), a.warnings.begin(), a.warnings.end());
    }
    return made;
  }
  ProfileReading b = ReadProfileCsv(csvB, unit);
  if (!b.errors.empty()) return ToolError{JoinedProblems(b.errors)};
  // Any value other than toward-minus-a, including the default, gives TowardPlusA.
  const CurveASide side = choice.Text("--positive-a") == "toward-minus-a"
                              ? CurveASide::TowardMinusA
                              : CurveASide::TowardPlusA;
  ToolResult<BuiltModel> made =
      MakeProfileModel(std::move(a.curve), std::move(b.curve),
                       between == "elliptical" ? Between::Elliptical : Between::Separable, side);
  if (made) {
    made->notes = std::move(a.notes);
    made->notes.insert(made->notes.end(), b.notes.begin(), b.notes.end());
    std::vector<std::string> warnings = std::move(a.warnings);
    warnings.insert(warnings.end(), b.warnings.begin(), b.warnings.end());
    made->warnings.insert(made->warnings.begin(), warnings.begin(), warnings.end());
  }
  return made;
}

}  // namespace

// Option fields follow ModelOption order: flag, help, kind, required, default, choices. --csv-a
// keeps the default required = true.
ModelEntry ProfileEntry() {
  return {
      "profile",
      {{"--csv-a",
        "angle,intensity along a (positive angles toward +a); one curve alone is the pattern "
        "at every azimuth; angles 0...max are taken as symmetric, -max...+max kept as measured",
        OptionKind::InputFile},
       {"--csv-b", "angle,intensity along b (positive angles toward +b)", OptionKind::InputFile,
        false},
       {"--between",
        "with two curves: separable (Ia(G toward +a) Ib(G toward +b)) or elliptical (one "
        "shape stretched over the ellipse of their half widths)",
        OptionKind::Text,
        false,
        "",
        {"separable", "elliptical"}},
       {"--angles-in", AnglesInHelp, OptionKind::Text, false, DegreesName,
        {DegreesName, RadiansName}},
       {"--positive-a",
        "with two curves, where curve A's positive angles lie: toward-plus-a, or toward-minus-a "
        "as sets made before this option were (the pattern mirrored along a)",
        OptionKind::Text,
        false,
        "toward-plus-a",
        {"toward-plus-a", "toward-minus-a"}}},
      ProfileModelOfCsv,
      R"(A CSV of angle,intensity lines (header optional): angles increasing within
            [-180, 180], intensities finite, not negative, not all 0. A curve from 0 up
            is one-sided and symmetric about the axis; one from below 0 is two-sided and
            kept as measured. Linear between samples, 0 beyond the ends. Curve A lies
            along a (positive angles toward +a), curve B along b (positive toward +b).
            One two-sided curve alone is averaged into a ring, with a warning.
            --between elliptical scales the curves by their half widths at half maximum
            and warns when their shapes differ by more than 10% of the peak.)"};
}

}  // namespace korvalin::tables
