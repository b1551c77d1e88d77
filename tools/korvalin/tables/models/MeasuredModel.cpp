#include "korvalin/tables/models/MeasuredModel.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/data/ScanConditioning.h"
#include "korvalin/tables/models/ModelRegistry.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "common/TurnAngles.h"
#include "base/ScatterConstants.h"

namespace korvalin::tables {
namespace {

// A position between two samples of one axis: the lower and upper sample
// indices and the weight t of the upper one.
struct AxisPosition {
  std::size_t lower;
  std::size_t upper;
  double t;
};

// The position of G on the polar axis; G below the first sample takes the first.
AxisPosition PolarPosition(const std::vector<double>& polars, double polar) {
  const auto above = std::upper_bound(polars.begin(), polars.end(), polar);
  if (above == polars.begin()) return {0, 0, 0.0};
  const std::size_t lower = static_cast<std::size_t>(above - polars.begin()) - 1;
  if (above == polars.end()) return {lower, lower, 0.0};
  const double t = (polar - polars[lower]) / (polars[lower + 1] - polars[lower]);
  return {lower, lower + 1, t};
}

// The position of alpha on the periodic azimuth axis, where the last sample is
// followed by the first one a full turn later.
AxisPosition AzimuthPosition(const std::vector<double>& azimuths, double azimuth) {
  const std::size_t count = azimuths.size();
  if (count == 1) return {0, 0, 0.0};
  const auto above = std::upper_bound(azimuths.begin(), azimuths.end(), azimuth);
  if (above == azimuths.begin() || above == azimuths.end()) {
    // Between the last sample and the first one of the next turn.
    const double from = azimuths.back() - (above == azimuths.begin() ? FullTurn : 0.0);
    const double width = azimuths.front() + FullTurn - azimuths.back();
    return {count - 1, 0, (azimuth - from) / width};
  }
  const std::size_t lower = static_cast<std::size_t>(above - azimuths.begin()) - 1;
  const double t = (azimuth - azimuths[lower]) / (azimuths[lower + 1] - azimuths[lower]);
  return {lower, lower + 1, t};
}

// The grid index (0-based) whose node angle is `angle`, if any.
std::optional<int> NodeIndexOf(double angle, double spacing, int count) {
  const double index = angle / spacing;
  if (index != std::floor(index) || index < 0 || index >= count) return std::nullopt;
  return static_cast<int>(index);
}

// A node's table number and incidence angles, for messages.
std::string NodeName(int row) {
  return fmt::format("node {} (theta_in {}, phi_in {})", TableNumberOfRow(row),
                     PolarNodeSpacing * (row / AzimuthNodeCount),
                     AzimuthNodeSpacing * (row % AzimuthNodeCount));
}

// The distance between two azimuths round the circle, degrees, in [0, 180].
double AzimuthDistance(double phi, double psi) {
  const double d = std::fmod(std::fabs(phi - psi), FullTurn);
  return std::min(d, FullTurn - d);
}

// A measured incidence with the ray frame of its incident direction.
struct Source {
  MeasuredIncidence data;
  RayFrame frame;
};

// Where a node's values come from: its own data (`own`, lower only), or the
// nearest measured incidences in theta below and above it, weighted (1 - t) and t.
struct NodeSources {
  std::size_t lower = 0;
  std::size_t upper = 0;
  double t = 0.0;
  bool own = false;
  double supportEnd = 0.0;
  double featureWidth = 0.0;
};

// The nearest source to the node among those with theta on the one side
// (`below` or above the node's theta, both including it): nearest in theta,
// then in phi. Nothing when no source lies on that side.
std::optional<std::size_t> NearestSource(const std::vector<Source>& sources,
                                         const IncidenceNode& node, bool below) {
  std::optional<std::size_t> best;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    const auto& s = sources[i].data;
    if (below ? s.theta > node.theta : s.theta < node.theta) continue;
    if (!best) {
      best = i;
      continue;
    }
    const auto& b = sources[*best].data;
    const double dTheta = std::fabs(s.theta - node.theta);
    const double bestTheta = std::fabs(b.theta - node.theta);
    if (dTheta < bestTheta || (dTheta == bestTheta &&
                               AzimuthDistance(s.phi, node.phi) < AzimuthDistance(b.phi, node.phi)))
      best = i;
  }
  return best;
}

// The finest spacing of a grid's polar samples.
double FinestPolarSpacing(const MeasuredGrid& grid) {
  const auto& polars = grid.polars;
  double width = polars.back();
  for (std::size_t p = 1; p < polars.size(); ++p)
    width = std::min(width, polars[p] - polars[p - 1]);
  return width;
}

class MeasuredModel : public ScatterModel {
 public:
  MeasuredModel(std::vector<Source> sources, std::vector<NodeSources> nodes,
                const MeasuredRules& rules)
      : sources_(std::move(sources)), nodes_(std::move(nodes)), rules_(rules) {}

  // The interpolation in theta between the node's sources, as intensity.
  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    const NodeSources& from = NodesOf(node);
    double value = SourceValue(sources_[from.lower], from.own, node, angles);
    if (from.t > 0.0)
      value =
          (1.0 - from.t) * value + from.t * SourceValue(sources_[from.upper], false, node, angles);
    if (rules_.quantity == Quantity::Bsdf) value *= std::fabs(ScatteredDirection(node, angles).n);
    return value;
  }
  double SupportEnd(const IncidenceNode& node) const override { return NodesOf(node).supportEnd; }
  double FeatureWidth(const IncidenceNode& node) const override {
    return NodesOf(node).featureWidth;
  }
  bool DependsOnAzimuth() const override {
    if (rules_.frame == DataFrame::Surface || rules_.extension == Extension::DirectionCosines ||
        rules_.quantity == Quantity::Bsdf)
      return true;
    return std::any_of(sources_.begin(), sources_.end(),
                       [](const Source& s) { return s.data.grid.azimuths.size() > 1; });
  }
  bool SameForEveryNode() const override { return false; }

 private:
  const NodeSources& NodesOf(const IncidenceNode& node) const {
    return nodes_[TableRowOfNumber(node.tableNumber)];
  }

  // The value of one source toward the direction at `angles` of the node: in
  // the ray frame at the same G and alpha where the data are the node's own or
  // carried in the ray frame; otherwise toward the direction the rule maps it to.
  double SourceValue(const Source& source, bool own, const IncidenceNode& node,
                     const ModelAngles& angles) const {
    const bool samePolarAndAzimuth = own || rules_.extension == Extension::RayFrame;
    if (rules_.frame == DataFrame::Ray && samePolarAndAzimuth)
      return MeasuredIntensity(source.data.grid, angles.polar, angles.azimuth);
    Direction toward = ScatteredDirection(node, angles);
    if (!own && rules_.extension == Extension::RayFrame) {
      toward = DirectionInFrame(source.frame, FrameSines{angles.sinPolar, angles.cosPolar,
                                                         angles.sinAzimuth, angles.cosAzimuth});
    } else if (!own) {
      const auto shifted = ShiftInDirectionCosines(toward, node.frame.k, source.frame.k);
      if (!shifted) return 0.0;
      toward = *shifted;
    }
    const FrameAngles read = rules_.frame == DataFrame::Ray ? AnglesInFrame(source.frame, toward)
                                                            : SurfaceAngles(toward);
    return MeasuredIntensity(source.data.grid, read.polar, read.azimuth);
  }

  std::vector<Source> sources_;
  std::vector<NodeSources> nodes_;
  MeasuredRules rules_;
};

// The polar angle from the node's incident ray beyond which a source puts
// nothing: its last polar sample where G is read directly; that plus the
// angle between the two rays' frames where theta_s is read (the angle between
// two directions is at most the sum of their angles from a third); 180 for
// the shift in direction cosines.
double SourceSupportEnd(const Source& source, bool own, const IncidenceNode& node,
                        const MeasuredRules& rules) {
  const double last = source.data.grid.polars.back();
  if (!own && rules.extension == Extension::DirectionCosines) return BackwardPolarAngle;
  if (rules.frame == DataFrame::Ray) return last;
  return std::min(last + (own ? node.theta : source.data.theta), BackwardPolarAngle);
}

// The sources of each node under the rules.
std::vector<NodeSources> NodeSourcesOf(const std::vector<Source>& sources,
                                       const MeasuredRules& rules) {
  std::vector<NodeSources> nodes(TableCount);
  for (int row = 0; row < TableCount; ++row) {
    const IncidenceNode node = IncidenceNodeOfRow(row);
    NodeSources& from = nodes[row];
    const auto own = std::find_if(sources.begin(), sources.end(), [&](const Source& s) {
      return s.data.theta == node.theta && s.data.phi == node.phi;
    });
    if (own != sources.end()) {
      from.own = true;
      from.lower = from.upper = static_cast<std::size_t>(own - sources.begin());
    } else {
      const auto below = NearestSource(sources, node, true);
      const auto above = NearestSource(sources, node, false);
      from.lower = below ? *below : *above;
      from.upper = above ? *above : *below;
      const double thetaLower = sources[from.lower].data.theta;
      const double thetaUpper = sources[from.upper].data.theta;
      if (thetaUpper > thetaLower) from.t = (node.theta - thetaLower) / (thetaUpper - thetaLower);
    }
    from.supportEnd = std::max(SourceSupportEnd(sources[from.lower], from.own, node, rules),
                               SourceSupportEnd(sources[from.upper], from.own, node, rules));
    from.featureWidth = std::min(FinestPolarSpacing(sources[from.lower].data.grid),
                                 FinestPolarSpacing(sources[from.upper].data.grid));
  }
  return nodes;
}

// With no extension rule: every incidence on a node, every node with data.
std::vector<std::string> ProblemsWithoutExtension(const std::vector<MeasuredIncidence>& incidences,
                                                  const std::string& name) {
  std::vector<std::string> problems;
  std::vector<bool> covered(TableCount, false);
  for (const auto& incidence : incidences) {
    const auto row = NodeRowOf(incidence.theta, incidence.phi);
    if (row) {
      covered[*row] = true;
      continue;
    }
    problems.push_back(fmt::format(
        "{} line {}: {} is not a node (theta_in 0, 5, 10, 15, 20 by phi_in 0, 15, ... 90); "
        "--extend ray-frame or direction-cosines carries incidences off the grid to the nodes",
        name, incidence.firstLine, IncidenceName(incidence.theta, incidence.phi)));
  }
  for (int row = 0; row < TableCount; ++row)
    if (!covered[row])
      problems.push_back(
          fmt::format("{}: {} has no samples (--extend ray-frame or direction-cosines "
                      "fills nodes from the measured incidences)",
                      name, NodeName(row)));
  return problems;
}

// With an extension rule: every incidence carries some value to the nodes.
std::vector<std::string> ProblemsWithExtension(const std::vector<MeasuredIncidence>& incidences,
                                               const std::string& name) {
  std::vector<std::string> problems;
  for (const auto& incidence : incidences) {
    const auto& values = incidence.grid.values;
    if (std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; }))
      problems.push_back(
          fmt::format("{} line {}: {} has no value above 0; the extension rule has "
                      "nothing to carry from it",
                      name, incidence.firstLine, IncidenceName(incidence.theta, incidence.phi)));
  }
  return problems;
}

}  // namespace

double MeasuredIntensity(const MeasuredGrid& grid, double polar, double azimuth) {
  if (polar > grid.polars.back()) return 0.0;
  const AxisPosition p = PolarPosition(grid.polars, polar);
  const AxisPosition q = AzimuthPosition(grid.azimuths, azimuth);
  const std::size_t width = grid.azimuths.size();
  const auto at = [&](std::size_t pi, std::size_t qi) { return grid.values[pi * width + qi]; };
  const double lowerRow = (1.0 - q.t) * at(p.lower, q.lower) + q.t * at(p.lower, q.upper);
  const double upperRow = (1.0 - q.t) * at(p.upper, q.lower) + q.t * at(p.upper, q.upper);
  return (1.0 - p.t) * lowerRow + p.t * upperRow;
}

FrameAngles SurfaceAngles(const Direction& d) {
  const double polar = std::atan2(std::hypot(d.l, d.m), d.n) * InverseDeg;
  double azimuth = std::atan2(d.m, d.l) * InverseDeg;
  if (azimuth < 0.0) azimuth += FullTurn;
  if (azimuth >= FullTurn) azimuth -= FullTurn;
  return {polar, azimuth};
}

std::optional<Direction> ShiftInDirectionCosines(const Direction& d, const Direction& from,
                                                 const Direction& to) {
  const double l = d.l - from.l + to.l;
  const double m = d.m - from.m + to.m;
  const double transverse = l * l + m * m;
  if (transverse > 1.0) return std::nullopt;
  return Direction{l, m, std::copysign(std::sqrt(1.0 - transverse), d.n)};
}

std::optional<int> NodeRowOf(double theta, double phi) {
  const auto a = NodeIndexOf(theta, PolarNodeSpacing, PolarNodeCount);
  const auto b = NodeIndexOf(phi, AzimuthNodeSpacing, AzimuthNodeCount);
  if (!a || !b) return std::nullopt;
  return *a * AzimuthNodeCount + *b;
}

std::string IncidenceName(double theta, double phi) {
  if (const auto row = NodeRowOf(theta, phi)) return NodeName(*row);
  return fmt::format("incidence theta_in {}, phi_in {}", theta, phi);
}

ToolResult<BuiltModel> MakeMeasuredModel(std::vector<MeasuredIncidence> incidences,
                                         const MeasuredRules& rules, const std::string& name) {
  if (incidences.empty()) return ToolError{fmt::format("{}: no samples", name)};
  const std::vector<std::string> problems = rules.extension == Extension::None
                                                ? ProblemsWithoutExtension(incidences, name)
                                                : ProblemsWithExtension(incidences, name);
  if (!problems.empty()) return ToolError{JoinedProblems(problems)};
  std::vector<Source> sources;
  for (auto& incidence : incidences) {
    const RayFrame frame = MakeRayFrame(DirectionFromAngles(incidence.theta, incidence.phi));
    sources.push_back(Source{std::move(incidence), frame});
  }
  std::vector<NodeSources> nodes = NodeSourcesOf(sources, rules);
  return BuiltModel{std::make_unique<MeasuredModel>(std::move(sources), std::move(nodes), rules)};
}

}  // namespace korvalin::tables

namespace korvalin::tables {
namespace {

// The options that condition the scan before it is made into tables.
const std::vector<std::string> ConditioningFlags = {"--max-polar", "--exclude-cone",
                                                    "--exclude-around", "--outliers", "--symmetry"};

// True when any option of the conditioning was given.
bool ConditioningGiven(const ModelChoice& choice) {
  return std::any_of(ConditioningFlags.begin(), ConditioningFlags.end(),
                     [&](const std::string& flag) { return choice.Given(flag); });
}

// The conditioning the options ask for; none beyond what they name.
ConditioningOptions ConditioningOfChoice(const ModelChoice& choice) {
  ConditioningOptions options;
  if (choice.Given("--max-polar")) options.maxPolar = choice.Number("--max-polar");
  if (choice.Given("--exclude-cone")) options.excludeCone = choice.Number("--exclude-cone");
  options.around =
      choice.Text("--exclude-around") == "specular" ? ConeCentre::Specular : ConeCentre::Beam;
  if (choice.Given("--outliers")) options.outliers = choice.Number("--outliers");
  options.symmetry = SymmetryNamed(choice.Text("--symmetry")).value_or(Symmetry::None);
  return options;
}

// How the options ask for the CSV file to be read.
MeasuredCsvOptions ReadingOfChoice(const ModelChoice& choice) {
  MeasuredCsvOptions reading;
  const std::string frame = choice.Text("--frame");
  if (frame != "header") reading.frame = frame == "surface" ? DataFrame::Surface : DataFrame::Ray;
  reading.missing = choice.Text("--missing") == "fill" ? MissingCells::Keep : MissingCells::Refuse;
  if (choice.Given("--angles-in")) reading.angles = AngleUnitNamed(choice.Text("--angles-in"));
  if (choice.Given("--snap")) reading.snap = choice.Number("--snap");
  return reading;
}

// The measured model of a CSV file under the rules of the options, or its problems.
ToolResult<BuiltModel> MeasuredModelOfCsv(const ModelChoice& choice) {
  const std::string csv = choice.Text("--csv");
  const std::string extend = choice.Text("--extend");
  const MeasuredCsvOptions readingOptions = ReadingOfChoice(choice);
  MeasuredCsvReading reading = ReadMeasuredCsv(csv, readingOptions);
  if (!reading.errors.empty()) return ToolError{JoinedProblems(reading.errors)};
  MeasuredRules rules;
  rules.frame = reading.frame;
  rules.quantity = choice.Text("--quantity") == "bsdf" ? Quantity::Bsdf : Quantity::Intensity;
  rules.extension = extend == "ray-frame"           ? Extension::RayFrame
                    : extend == "direction-cosines" ? Extension::DirectionCosines
                                                    : Extension::None;
  std::vector<std::string> notes = std::move(reading.notes);
  ConditionedScan scan{std::move(reading.incidences), std::move(reading.present)};
  if (readingOptions.missing == MissingCells::Keep || ConditioningGiven(choice)) {
    std::vector<std::string> problems =
        ConditionScan(scan, rules.frame, ConditioningOfChoice(choice), csv);
    if (problems.empty()) problems = FillEmptyCells(scan, csv);
    if (!problems.empty()) return ToolError{JoinedProblems(problems)};
    for (const auto& line : scan.report) notes.push_back("conditioning: " + line);
  }
  ToolResult<BuiltModel> made = MakeMeasuredModel(std::move(scan.incidences), rules, csv);
  if (made) {
    made->notes = std::move(notes);
    made->warnings.insert(made->warnings.begin(), reading.warnings.begin(), reading.warnings.end());
  }
  return made;
}

}  // namespace

ModelEntry MeasuredEntry() {
  return {
      "measured",
      {{"--csv",
        "theta_in,phi_in,polar,azimuth,value (theta_in,phi_in,theta_s,phi_s,value with "
        "--frame surface)",
        OptionKind::InputFile},
       {"--extend",
        "carry the measured incidences to nodes without data of their own, interpolated in "
        "theta_in between the two nearest: ray-frame (the same pattern in G and alpha) or "
        "direction-cosines (the same pattern in beta - beta0, cut outside the unit disc)",
        OptionKind::Text,
        false,
        "",
        {"ray-frame", "direction-cosines"}},
       {"--quantity",
        "intensity (per solid angle, the default) or bsdf (multiplied by |cos theta_s| where "
        "it lands)",
        OptionKind::Text,
        false,
        "intensity",
        {"intensity", "bsdf"}},
       {"--frame",
        "header (the default: the frame the CSV's header names), ray (G and alpha about the "
        "incident ray) or surface (theta_s from the normal, phi_s from +x)",
        OptionKind::Text,
        false,
        "header",
        {"header", "ray", "surface"}},
       {"--missing",
        "refuse (the default: every point of an incidence's grid needs a sample) or fill (points "
        "without one are interpolated in the grid, the filled share reported)",
        OptionKind::Text,
        false,
        "refuse",
        {"refuse", "fill"}},
       {"--max-polar",
        "cull points farther than this from the surface normal, degrees (then filled)",
        OptionKind::Number, false},
       {"--exclude-cone",
        "exclude points within this many degrees of the incident beam or, with --exclude-around "
        "specular, of the specular direction (then filled)",
        OptionKind::Number, false},
       {"--exclude-around",
        "beam (the default) or specular: the centre of --exclude-cone",
        OptionKind::Text,
        false,
        "beam",
        {"beam", "specular"}},
       {"--outliers",
        "reject points more than this many robust spreads (and a factor 1.25) from the median of "
        "their neighbours in azimuth (then filled)",
        OptionKind::Number, false},
       {"--symmetry",
        "with --frame ray: average each point with its images: isotropic, bilateral (alpha, "
        "-alpha) or quadrilateral (also 180 -+ alpha); refused where the data contradict it",
        OptionKind::Text,
        false,
        "none",
        {"none", "isotropic", "bilateral", "quadrilateral"}},
       {"--angles-in", AnglesInHelp, OptionKind::Text, false, DegreesName,
        {DegreesName, RadiansName}},
       {"--snap", SnapHelp, OptionKind::Number, false, fmt::format("{}", DefaultSnapTolerance)}},
      MeasuredModelOfCsv,
      R"(One grid of two angles per incidence (theta_in in [0, 90), phi_in in
            [0, 360)), bilinear between samples; the header names the frame, and angles
            less than --snap apart (0.025 degrees) are one grid line, placed at their
            mean (encoder jitter). Without --extend every incidence is a
            node and every node has data. With it, a node keeps its own data; others
            take the two measured incidences nearest in theta_in below and above,
            carried by the rule and interpolated in theta_in. A BSDF is carried as it is
            and multiplied by |cos theta_s| where it lands. Conditioning (--max-polar,
            --exclude-cone, --outliers, --symmetry, --missing fill) runs in that order,
            then fills every empty point of a grid by interpolation, each step reported.)"};
}

}  // namespace korvalin::tables
