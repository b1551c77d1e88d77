#include "korvalin/bsdfxml/BsdfFunction.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "korvalin/bsdfxml/DataText.h"
#include "korvalin/bsdfxml/Hemisphere.h"
#include "korvalin/bsdfxml/TensorTree.h"

namespace korvalin::bsdfxml {
namespace {

// The largest coordinate below one half: TensorTree3 keeps its incidences in [0, 0.5).
const double LowerHalfEnd = std::nextafter(0.5, 0.0);

// Half a turn, degrees: the azimuth of a direction mirrored across the y axis is 180 - phi.
constexpr double HalfTurn = 180.0;

// A polar angle within this of a band's bound lies on it (degrees).
constexpr double OnBoundTolerance = 1e-9;

// The polar angle of a direction from +z, degrees.
double PolarAngleOf(const Direction& d) {
  return std::atan2(std::hypot(d.l, d.m), d.n) * InverseDeg;
}

// The azimuth of a direction from +x, degrees.
double AzimuthOf(const Direction& d) { return std::atan2(d.m, d.l) * InverseDeg; }

// The patches a direction lies in: one, or on a bound between patches each
// side with its share. On a patch's azimuth bound the two patches share half
// and half. On a band's polar bound an outgoing direction takes the two bands
// half and half, as integration across a jump needs of a knot on it; an
// incidence lies between the two bands' centres and takes them linearly.
enum class BandBound { EqualShares, LinearBetweenCentres };

struct OutgoingPatches {
  PatchWeight patches[4] = {};
  int count = 0;
};

// The band of a polar angle, or on a band's bound the two bands with their shares.
struct BandsAt {
  int bands[2];
  int count;
  double shares[2];
};

BandsAt BandsOfPolarAngle(const KlemsBasis& basis, double theta, BandBound rule) {
  int bands[2] = {BandOfPolarAngle(basis, theta), -1};
  for (std::size_t band = 1; band < basis.bands.size(); ++band)
    if (std::fabs(theta - basis.bands[band].lower) <= OnBoundTolerance) {
      bands[0] = static_cast<int>(band) - 1;
      bands[1] = static_cast<int>(band);
    }
  const int bandCount = bands[1] < 0 ? 1 : 2;
  double bandShares[2] = {1.0, 0.0};
  if (bandCount == 2 && rule == BandBound::EqualShares) bandShares[0] = bandShares[1] = 0.5;
  if (bandCount == 2 && rule == BandBound::LinearBetweenCentres) {
    // Linear between the two bands' centres.
    const double below = BandCentre(basis.bands[bands[0]]);
    const double above = BandCentre(basis.bands[bands[1]]);
    bandShares[1] = (basis.bands[bands[1]].lower - below) / (above - below);
    bandShares[0] = 1.0 - bandShares[1];
  }
  return {{bands[0], bands[1]}, bandCount, {bandShares[0], bandShares[1]}};
}

// The patches at azimuth phi of the bands found for a polar angle.
OutgoingPatches PatchesInBands(const KlemsBasis& basis, const BandsAt& at, double phi) {
  OutgoingPatches found;
  for (int k = 0; k < at.count; ++k) {
    const KlemsBand& band = basis.bands[at.bands[k]];
    const double width = 360.0 / band.patches;
    const double steps = (phi + 0.5 * width) / width;
    const bool onBound =
        band.patches > 1 && std::fabs(steps - std::round(steps)) * width <= OnBoundTolerance;
    const double share = at.shares[k] / (onBound ? 2 : 1);
    found.patches[found.count++] = {
        PatchOfAzimuth(basis, at.bands[k], phi + (onBound ? 1e-6 : 0.0)), share};
    if (onBound)
      found.patches[found.count++] = {PatchOfAzimuth(basis, at.bands[k], phi - 1e-6), share};
  }
  return found;
}

OutgoingPatches PatchesAt(const KlemsBasis& basis, double theta, double phi, BandBound rule) {
  return PatchesInBands(basis, BandsOfPolarAngle(basis, theta, rule), phi);
}

OutgoingPatches PatchesAround(const KlemsBasis& basis, const Direction& d, BandBound rule) {
  return PatchesAt(basis, PolarAngleOf(d), AzimuthOf(d), rule);
}

// A function whose incidence is fixed, by asking it with that incidence each time.
class FixedIncidence : public BsdfAtIncidence {
 public:
  FixedIncidence(const BsdfFunction& function, const Direction& in) : function_(function), in_(in) {}
  double Value(const Direction& out) const override { return function_.Value(in_, out); }

 private:
  const BsdfFunction& function_;
  Direction in_;
};

// The value of a Klems matrix of n patches for incident patches found
// before, toward outgoing patches found before: the sum over both of
// weight x weight x B.
double KlemsValueOf(const KlemsMatrix& matrix, std::size_t n,
                    const std::vector<PatchWeight>& incidentPatches,
                    const OutgoingPatches& outgoing) {
  double value = 0.0;
  for (const PatchWeight& incident : incidentPatches)
    for (int k = 0; k < outgoing.count; ++k)
      value += incident.weight * outgoing.patches[k].weight *
               matrix.values[static_cast<std::size_t>(outgoing.patches[k].patch) * n +
                             incident.patch];
  return value;
}

// The value of a Klems matrix for incident patches found before toward the
// outgoing polar angle and azimuth (degrees).
double KlemsValueAt(const KlemsMatrix& matrix, const std::vector<PatchWeight>& incidentPatches,
                    double theta, double phi) {
  return KlemsValueOf(matrix, PatchCount(matrix.basis), incidentPatches,
                      PatchesAt(matrix.basis, theta, phi, BandBound::EqualShares));
}

// KlemsValueAt toward a direction; 0 below the surface.
double KlemsValue(const KlemsMatrix& matrix, const std::vector<PatchWeight>& incidentPatches,
                  const Direction& out) {
  if (out.n <= 0.0) return 0.0;
  return KlemsValueAt(matrix, incidentPatches, PolarAngleOf(out), AzimuthOf(out));
}

// The mean of a Klems matrix and its mirror images across x and y at one
// incidence, each mirrored incidence's patches found once. The four mirrored
// outgoing directions share the polar angle; their azimuths are phi mirrored
// (-phi, 180 - phi, phi - 180), so each direction's angles are found once.
class SymmetrizedKlemsAtIncidence : public BsdfAtIncidence {
 public:
  SymmetrizedKlemsAtIncidence(const KlemsMatrix& matrix, const Direction& in)
      : matrix_(matrix),
        same_(IncidentPatches(matrix.basis, in)),
        inY_(IncidentPatches(matrix.basis, MirroredInY(in))),
        inX_(IncidentPatches(matrix.basis, MirroredInX(in))),
        inXY_(IncidentPatches(matrix.basis, MirroredInX(MirroredInY(in)))) {}
  double Value(const Direction& out) const override {
    if (out.n <= 0.0) return 0.0;
    const double phi = AzimuthOf(out);
    const BandsAt bands =
        BandsOfPolarAngle(matrix_.basis, PolarAngleOf(out), BandBound::EqualShares);
    const auto value = [&](const std::vector<PatchWeight>& incident, double azimuth) {
      return KlemsValueOf(matrix_, n_, incident, PatchesInBands(matrix_.basis, bands, azimuth));
    };
    return 0.25 * (value(same_, phi) + value(inY_, -phi) + value(inX_, HalfTurn - phi) +
                   value(inXY_, phi - HalfTurn));
  }

 private:
  const KlemsMatrix& matrix_;
  std::size_t n_ = PatchCount(matrix_.basis);
  std::vector<PatchWeight> same_, inY_, inX_, inXY_;
};

// A Klems matrix at one incidence: its incident patches and weights kept.
class KlemsAtIncidence : public BsdfAtIncidence {
 public:
  KlemsAtIncidence(const KlemsMatrix& matrix, const Direction& in)
      : matrix_(matrix), incident_(IncidentPatches(matrix.basis, in)) {}
  double Value(const Direction& out) const override { return KlemsValue(matrix_, incident_, out); }

 private:
  const KlemsMatrix& matrix_;
  std::vector<PatchWeight> incident_;
};

class KlemsBsdf : public BsdfFunction {
 public:
  explicit KlemsBsdf(KlemsMatrix matrix)
      : matrix_(std::move(matrix)), transmittances_(PatchTransmittances(matrix_)) {}
  double Value(const Direction& in, const Direction& out) const override {
    return KlemsValue(matrix_, IncidentPatches(matrix_.basis, in), out);
  }
  std::unique_ptr<BsdfAtIncidence> AtIncidence(const Direction& in) const override {
    return std::make_unique<KlemsAtIncidence>(matrix_, in);
  }
  std::unique_ptr<BsdfAtIncidence> SymmetrizedAtIncidence(const Direction& in) const {
    return std::make_unique<SymmetrizedKlemsAtIncidence>(matrix_, in);
  }
  double Transmittance(const Direction& in) const override {
    double tau = 0.0;
    for (const PatchWeight& incident : IncidentPatches(matrix_.basis, in))
      tau += incident.weight * transmittances_[incident.patch];
    return tau;
  }
  // A third of the narrowest patch (a band's polar width, or its azimuth step
  // at its inner bound): knots that fine place each patch's bounds, where the
  // light jumps, to a small part of the patch.
  double FeatureWidth() const override {
    double width = 90.0;
    for (const KlemsBand& band : matrix_.basis.bands) {
      width = std::min(width, band.upper - band.lower);
      if (band.patches > 1)
        width = std::min(width, 360.0 / band.patches * std::sin(band.lower * Deg));
    }
    return width / 3.0;
  }

 private:
  KlemsMatrix matrix_;
  std::vector<double> transmittances_;
};

// A tensor tree over the square coordinates of the two directions: TensorTree4
// indexes (in, out) by both directions' squares, so light going straight on
// lies on its diagonal; TensorTree3 is isotropic: it indexes the incidence by
// 0.5 - 0.5 sin(theta_in) alone and the outgoing direction turned by the
// rotation that takes the incident azimuth to 0, where light going straight
// on lands at (0.5 + 0.5 sin(theta_in), 0.5).
// A tree at one incidence: the incidence's coordinates of the tree and, for
// TensorTree3, the turn of the outgoing direction found once.
class TreeAtIncidence : public BsdfAtIncidence {
 public:
  TreeAtIncidence(const TensorTree& tree, const double* incidence, int fixed, bool turned,
                  double c, double s)
      : tree_(tree), fixed_(fixed), turned_(turned), c_(c), s_(s) {
    for (int k = 0; k < fixed; ++k) incidence_[k] = incidence[k];
  }
  double Value(const Direction& out) const override {
    if (out.n <= 0.0) return 0.0;
    double point[4] = {incidence_[0], incidence_[1], 0.0, 0.0};
    // Rotation by -phi_in: (x, y) -> (x cos + y sin, y cos - x sin).
    const DiskPoint disk = turned_ ? DiskPoint{out.l * c_ + out.m * s_, out.m * c_ - out.l * s_}
                                   : DiskPoint{out.l, out.m};
    const SquarePoint q = SquareOfDisk(disk);
    point[fixed_] = q.s;
    point[fixed_ + 1] = q.t;
    return tree_.ValueAt(point);
  }

 private:
  const TensorTree& tree_;
  double incidence_[2] = {0.0, 0.0};
  int fixed_;
  bool turned_;
  double c_, s_;
};

class TreeBsdf : public BsdfFunction {
 public:
  explicit TreeBsdf(TensorTree tree) : tree_(std::move(tree)) {}
  double Value(const Direction& in, const Direction& out) const override {
    if (out.n <= 0.0) return 0.0;
    double point[4];
    const int fixed = Place(in, out, point);
    const SquarePoint q = SquareOfDisk(OutgoingDisk(in, out));
    point[fixed] = q.s;
    point[fixed + 1] = q.t;
    return tree_.ValueAt(point);
  }
  std::unique_ptr<BsdfAtIncidence> AtIncidence(const Direction& in) const override {
    double point[4];
    const int fixed = Place(in, in, point);
    const double r = std::hypot(in.l, in.m);
    const bool turned = tree_.Dimensions() == 3 && r != 0.0;
    return std::make_unique<TreeAtIncidence>(tree_, point, fixed, turned, turned ? in.l / r : 1.0,
                                             turned ? in.m / r : 0.0);
  }
  double Transmittance(const Direction& in) const override {
    double point[4];
    Place(in, in, point);
    return Pi * tree_.IntegralOverLastTwo(point);
  }
  // A cell of width w of the square spans about 2w radians of polar angle near the pole.
  double FeatureWidth() const override {
    return std::max(0.05, 2.0 * tree_.FinestCell() * InverseDeg);
  }

 private:
  // Writes the incidence coordinates into `point`; their count.
  int Place(const Direction& in, const Direction&, double* point) const {
    if (tree_.Dimensions() == 3) {
      // Normal incidence lies at the top of the lower half, where the data are.
      point[0] = std::min(0.5 - 0.5 * std::hypot(in.l, in.m), LowerHalfEnd);
      return 1;
    }
    const SquarePoint q = SquareOfDisk({in.l, in.m});
    point[0] = q.s;
    point[1] = q.t;
    return 2;
  }
  // The outgoing direction's point of the disk: as it is for TensorTree4;
  // turned so that the incidence lies at azimuth 0 for TensorTree3.
  DiskPoint OutgoingDisk(const Direction& in, const Direction& out) const {
    if (tree_.Dimensions() == 4) return {out.l, out.m};
    const double r = std::hypot(in.l, in.m);
    if (r == 0.0) return {out.l, out.m};
    // Rotation by -phi_in: (x, y) -> (x cos + y sin, y cos - x sin).
    const double c = in.l / r;
    const double s = in.m / r;
    return {out.l * c + out.m * s, out.m * c - out.l * s};
  }
  TensorTree tree_;
};

// The mean of a function and its mirror images at one incidence: the
// function at each of the four mirrored incidences, each found once.
class SymmetrizedAtIncidence : public BsdfAtIncidence {
 public:
  SymmetrizedAtIncidence(const BsdfFunction& f, const Direction& in)
      : same_(f.AtIncidence(in)),
        inY_(f.AtIncidence(MirroredInY(in))),
        inX_(f.AtIncidence(MirroredInX(in))),
        inXY_(f.AtIncidence(MirroredInX(MirroredInY(in)))) {}
  double Value(const Direction& out) const override {
    return 0.25 * (same_->Value(out) + inY_->Value(MirroredInY(out)) +
                   inX_->Value(MirroredInX(out)) + inXY_->Value(MirroredInX(MirroredInY(out))));
  }

 private:
  std::unique_ptr<BsdfAtIncidence> same_, inY_, inX_, inXY_;
};

class SymmetrizedBsdf : public BsdfFunction {
 public:
  explicit SymmetrizedBsdf(std::unique_ptr<BsdfFunction> f) : f_(std::move(f)) {}
  double Value(const Direction& in, const Direction& out) const override {
    return 0.25 * (f_->Value(in, out) + f_->Value(MirroredInY(in), MirroredInY(out)) +
                   f_->Value(MirroredInX(in), MirroredInX(out)) +
                   f_->Value(MirroredInX(MirroredInY(in)), MirroredInX(MirroredInY(out))));
  }
  std::unique_ptr<BsdfAtIncidence> AtIncidence(const Direction& in) const override {
    if (const auto* klems = dynamic_cast<const KlemsBsdf*>(f_.get()))
      return klems->SymmetrizedAtIncidence(in);
    return std::make_unique<SymmetrizedAtIncidence>(*f_, in);
  }
  double Transmittance(const Direction& in) const override {
    return 0.25 * (f_->Transmittance(in) + f_->Transmittance(MirroredInY(in)) +
                   f_->Transmittance(MirroredInX(in)) +
                   f_->Transmittance(MirroredInX(MirroredInY(in))));
  }
  double FeatureWidth() const override { return f_->FeatureWidth(); }

 private:
  std::unique_ptr<BsdfFunction> f_;
};

// The basis of a Klems file: its AngleBasisBlocks when it has them, else the
// basis named by the file or the block.
ToolResult<KlemsBasis> BasisOf(const BsdfXmlFile& file, const ScatteringBlock& block) {
  if (block.basis.empty())
    return ToolError{fmt::format(
        "{}: line {}: block {} ({}): missing column basis: its ColumnAngleBasis names none",
        file.name, block.line, block.direction, block.wavelength)};
  const std::string name = !file.basisName.empty() ? file.basisName : block.basis;
  if (!file.basisBands.empty()) {
    if (const std::string problem = BasisProblem(file.basisBands); !problem.empty())
      return ToolError{fmt::format("{}: angle basis \"{}\": {}", file.name, name, problem)};
    return KlemsBasis{name, file.basisBands};
  }
  if (const KlemsBasis* named = NamedKlemsBasis(name)) return *named;
  return ToolError{fmt::format(
      "{}: angle basis \"{}\" without AngleBasisBlocks; korvalin knows LBNL/Klems Full, Half "
      "and Quarter by name",
      file.name, name)};
}

}  // namespace

std::unique_ptr<BsdfAtIncidence> BsdfFunction::AtIncidence(const Direction& in) const {
  return std::make_unique<FixedIncidence>(*this, in);
}

std::vector<PatchWeight> IncidentPatches(const KlemsBasis& basis, const Direction& in) {
  const OutgoingPatches around = PatchesAround(basis, in, BandBound::LinearBetweenCentres);
  return std::vector<PatchWeight>(around.patches, around.patches + around.count);
}

std::vector<double> PatchTransmittances(const KlemsMatrix& matrix) {
  const int n = PatchCount(matrix.basis);
  std::vector<double> tau(n, 0.0);
  for (int o = 0; o < n; ++o) {
    const double lambda =
        PatchProjectedSolidAngle(matrix.basis.bands[BandOfPatch(matrix.basis, o)]);
    for (int i = 0; i < n; ++i) tau[i] += matrix.At(o, i) * lambda;
  }
  return tau;
}

ToolResult<KlemsMatrix> ReadKlemsMatrix(const BsdfXmlFile& file, const ScatteringBlock& block) {
  auto basis = BasisOf(file, block);
  if (!basis) return ToolError{basis.error()};
  // The tokens are counted before any is kept: a block of the wrong size is
  // refused in the memory of its text alone.
  const auto count = CountDataTokens(block.data, block.line);
  if (!count) return ToolError{fmt::format("{}: block {}: {}", file.name, block.direction,
                                           count.error())};
  const std::size_t n = static_cast<std::size_t>(PatchCount(*basis));
  if (*count != n * n)
    return ToolError{fmt::format(
        "{}: line {}: block {} ({}) holds {} values; its {} basis of {} patches needs {} x {} = {}",
        file.name, block.line, block.direction, block.wavelength, *count, basis->name, n, n, n,
        n * n)};
  KlemsMatrix matrix{*basis, std::vector<double>(n * n)};
  const bool rows = file.structure == "Rows";
  DataTokenReader tokens(block.data, block.line);
  for (std::size_t k = 0; k < n * n && tokens.Next(); ++k) {
    const DataToken& token = tokens.Current();
    if (token.kind != DataToken::Number)
      return ToolError{fmt::format("{}: line {}: block {}: a brace in a Klems matrix", file.name,
                                   block.line + token.line, block.direction)};
    // Columns: value k = o N + i; Rows: k = i N + o.
    const std::size_t at = rows ? (k % n) * n + k / n : k;
    matrix.values[at] = std::max(0.0, token.value);
  }
  return matrix;
}

ToolResult<std::unique_ptr<BsdfFunction>> ReadBsdfFunction(const BsdfXmlFile& file,
                                                           const ScatteringBlock& block) {
  if (file.structure == "Columns" || file.structure == "Rows") {
    auto matrix = ReadKlemsMatrix(file, block);
    if (!matrix) return ToolError{matrix.error()};
    return KlemsFunction(std::move(matrix).value());
  }
  if (file.structure == "TensorTree3" || file.structure == "TensorTree4") {
    auto tree = TensorTree::Parse(block.data, file.structure == "TensorTree3" ? 3 : 4, block.line);
    if (!tree)
      return ToolError{fmt::format("{}: block {} ({}), {}: {}", file.name, block.direction,
                                   block.wavelength, file.structure, tree.error())};
    return std::unique_ptr<BsdfFunction>(std::make_unique<TreeBsdf>(std::move(tree).value()));
  }
  return ToolError{fmt::format(
      "{}: IncidentDataStructure \"{}\"; korvalin reads Columns, Rows, TensorTree3 and "
      "TensorTree4",
      file.name, file.structure)};
}

std::unique_ptr<BsdfFunction> KlemsFunction(KlemsMatrix matrix) {
  return std::make_unique<KlemsBsdf>(std::move(matrix));
}

std::unique_ptr<BsdfFunction> SymmetrizedFunction(std::unique_ptr<BsdfFunction> function) {
  return std::make_unique<SymmetrizedBsdf>(std::move(function));
}

}  // namespace korvalin::bsdfxml
