// The measured model beyond a full grid of nodes: incidences carried to the
// nodes in the ray frame or in direction cosines, interpolated in theta,
// BSDF values, and data in the surface frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include <fmt/format.h>

#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "TableDistance.h"

namespace korvalin::tables {
namespace {

using Value = std::function<double(double, double)>;

// An incidence whose grid holds value(polar, azimuth) at every pair of the axes.
MeasuredIncidence IncidenceOf(double theta, double phi, const std::vector<double>& polars,
                              const std::vector<double>& azimuths, const Value& value) {
  MeasuredIncidence incidence{theta, phi, 2, {polars, azimuths, {}}};
  for (const double p : polars)
    for (const double q : azimuths) incidence.grid.values.push_back(value(p, q));
  return incidence;
}

std::vector<double> Steps(double from, double to, double step) {
  std::vector<double> values;
  const int count = static_cast<int>(std::lround((to - from) / step));
  for (int k = 0; k <= count; ++k) values.push_back(from + (to - from) * k / count);
  return values;
}

std::unique_ptr<ScatterModel> ModelOf(std::vector<MeasuredIncidence> incidences,
                                      const MeasuredRules& rules) {
  auto made = MakeMeasuredModel(std::move(incidences), rules, "in.csv");
  EXPECT_TRUE(made.ok()) << made.error();
  return std::move(made->model);
}

double IntensityAt(const ScatterModel& model, int tableNumber, double polar, double azimuth) {
  return model.Intensity(IncidenceNodeOfNumber(tableNumber), MakeModelAngles(polar, azimuth));
}

// Directions of the README's worked table of the ray frame: node, G, alpha and (l, m, n).
struct WorkedDirection {
  int node;
  double polar;
  double azimuth;
  Direction direction;
};

const std::vector<WorkedDirection>& WorkedTable() {
  static const std::vector<WorkedDirection> rows = {
      {101, 10, 0, {-0.1736, 0, 0.9848}},       {101, 10, 90, {0, 0.1736, 0.9848}},
      {501, 10, 0, {0.1736, 0, 0.9848}},        {501, 10, 180, {0.5000, 0, 0.8660}},
      {501, 10, 90, {0.3368, 0.1736, 0.9254}},  {507, 10, 0, {-0.1736, 0.3368, 0.9254}},
      {303, 5, 270, {0.1510, -0.0003, 0.9885}},
  };
  return rows;
}

// Data in the surface frame, smooth in theta_s and phi_s and sampled every
// degree, read at a worked direction's (G, alpha) give the value at the
// theta_s and phi_s of its (l, m, n); the same data in the ray frame give the
// value at (G, alpha).
TEST(MeasuredFrames, AWorkedDirectionReadsAlikeInBothFrames) {
  const Value linear = [](double polar, double azimuth) {
    return 1.0 + polar / 10.0 + std::cos(azimuth * Deg);
  };
  const auto polars = Steps(0, 40, 1);
  const auto azimuths = Steps(0, 359, 1);
  for (const auto& row : WorkedTable()) {
    SCOPED_TRACE(fmt::format("node {} G {} alpha {}", row.node, row.polar, row.azimuth));
    const IncidenceNode node = IncidenceNodeOfNumber(row.node);
    const auto surface =
        ModelOf({IncidenceOf(node.theta, node.phi, polars, azimuths, linear)},
                MeasuredRules{DataFrame::Surface, Extension::RayFrame, Quantity::Intensity});
    const auto ray =
        ModelOf({IncidenceOf(node.theta, node.phi, polars, azimuths, linear)},
                MeasuredRules{DataFrame::Ray, Extension::RayFrame, Quantity::Intensity});
    const Direction& d = row.direction;
    const double thetaS = std::atan2(std::hypot(d.l, d.m), d.n) / Deg;
    const double phiS = std::atan2(d.m, d.l) / Deg;
    // The table's four decimals move theta_s and phi_s by up to about 0.02
    // degrees, the bilinear reading of the cosine by up to 4e-5.
    EXPECT_NEAR(IntensityAt(*surface, row.node, row.polar, row.azimuth), linear(thetaS, phiS),
                1e-3);
    EXPECT_NEAR(IntensityAt(*ray, row.node, row.polar, row.azimuth), linear(row.polar, row.azimuth),
                1e-4);
  }
}

TEST(MeasuredFrames, SurfaceAnglesOfDirections) {
  struct Case {
    Direction d;
    double polar, azimuth;
  };
  for (const Case c :
       {Case{{0, 0, 1}, 0, 0}, Case{{-0.5, 0, std::sqrt(0.75)}, 30, 180}, Case{{0, -1, 0}, 90, 270},
        Case{{0.6, 0.8, 0}, 90, std::atan2(0.8, 0.6) / Deg}}) {
    const FrameAngles angles = SurfaceAngles(c.d);
    EXPECT_NEAR(angles.polar, c.polar, 1e-12);
    EXPECT_NEAR(angles.azimuth, c.azimuth, 1e-12);
  }
}

// In the ray frame a pattern at 0 degrees reaches every node as it is; a
// node between two measured incidences gets the values interpolated in
// theta; a node with data of its own keeps them; a BSDF is multiplied by
// |cos theta_s| where it lands.
TEST(MeasuredExtension, RayFrameCarriesInterpolatesAndKeepsOwnData) {
  const auto polars = Steps(0, 30, 1);
  const std::vector<double> azimuths = {0, 90, 180, 270};
  const Value at0 = [](double g, double) { return 30.0 - g; };
  const Value at20 = [](double g, double alpha) { return 2.0 * (30.0 - g) + alpha / 90.0; };
  const Value own = [](double, double) { return 7.0; };
  const auto model = ModelOf(
      {IncidenceOf(0, 0, polars, azimuths, at0), IncidenceOf(20, 45, polars, azimuths, at20),
       IncidenceOf(20, 90, polars, azimuths, own)},
      MeasuredRules{DataFrame::Ray, Extension::RayFrame, Quantity::Intensity});
  struct Case {
    int node;
    double expected;
  };
  // At G = 12 and alpha = 180: theta 0 from the incidence at 0; theta 5 a
  // quarter of the way to the incidence at 20 nearest in phi (45 for phi 0,
  // 90 for phi 90); node 507 its own data; node 503 (phi 30) from 20, 45.
  for (const Case c :
       {Case{104, at0(12, 180)}, Case{201, 0.75 * at0(12, 180) + 0.25 * at20(12, 180)},
        Case{207, 0.75 * at0(12, 180) + 0.25 * 7.0},
        Case{302, 0.5 * at0(12, 180) + 0.5 * at20(12, 180)}, Case{503, at20(12, 180)},
        Case{507, 7.0}}) {
    EXPECT_DOUBLE_EQ(IntensityAt(*model, c.node, 12.0, 180.0), c.expected) << c.node;
  }

  const auto bsdf = ModelOf({IncidenceOf(0, 0, polars, azimuths, own)},
                            MeasuredRules{DataFrame::Ray, Extension::RayFrame, Quantity::Bsdf});
  for (const int node : {101, 305, 507}) {
    const double n =
        ScatteredDirection(IncidenceNodeOfNumber(node), MakeModelAngles(12.0, 200.0)).n;
    EXPECT_DOUBLE_EQ(IntensityAt(*bsdf, node, 12.0, 200.0), 7.0 * n) << node;
  }
}

// The abg model with nothing where beta - beta0 leaves the unit disc: what
// the shift in direction cosines makes of abg data measured at normal
// incidence, which cover only the disc.
class AbgInsideTheDisc : public ScatterModel {
 public:
  AbgInsideTheDisc(double a, double b, double g) : abg_(MakeAbgModel(a, b, g).value().model) {}
  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    const Direction s = ScatteredDirection(node, angles);
    const double dl = s.l - node.frame.k.l;
    const double dm = s.m - node.frame.k.m;
    return dl * dl + dm * dm > 1.0 ? 0.0 : abg_->Intensity(node, angles);
  }
  double SupportEnd(const IncidenceNode& node) const override { return abg_->SupportEnd(node); }
  double FeatureWidth(const IncidenceNode& node) const override { return abg_->FeatureWidth(node); }
  bool DependsOnAzimuth() const override { return true; }
  bool SameForEveryNode() const override { return false; }

 private:
  std::unique_ptr<ScatterModel> abg_;
};

// The largest distance of the tables of `model` from those of `reference`
// over nodes at every incidence polar angle and across the azimuths.
testing::TableDistance LargestDistance(const ScatterModel& model, const ScatterModel& reference) {
  testing::TableDistance largest{0.0, 0.0};
  auto built = std::make_unique<ScatterTable>();
  auto expected = std::make_unique<ScatterTable>();
  for (const int number : {101, 204, 307, 401, 504, 507}) {
    const IncidenceNode node = IncidenceNodeOfNumber(number);
    const ToolResult<double> fromModel =
        BuildScatterTable(model, node, TableEntries::Quantiles, *built);
    EXPECT_TRUE(fromModel.ok()) << fromModel.error();
    const ToolResult<double> fromReference =
        BuildScatterTable(reference, node, TableEntries::Quantiles, *expected);
    EXPECT_TRUE(fromReference.ok()) << fromReference.error();
    const auto distance = testing::DistanceBetweenTables(*built, *expected);
    largest.polar = std::max(largest.polar, distance.polar);
    largest.azimuth = std::max(largest.azimuth, distance.azimuth);
  }
  return largest;
}

// The BSDF of the abg model, A / (B + |beta - beta0|^g), measured at normal
// incidence only, in the surface frame, on an uneven grid of theta_s by four
// azimuths, and carried to every node by the shift in direction cosines,
// gives abg inside the unit disc within 0.002 in cumulative probability at
// every node (measured: 0.0006 polar, 0.0008 azimuth), and abg itself within
// 0.01 for these parameters (measured: 0.0064 polar, 0.0009 azimuth), the
// part of abg's tail the cut removes at 20 degrees of incidence.
constexpr double AbgInsideTheDiscTolerance = 0.002;
constexpr double AbgTolerance = 0.01;

TEST(MeasuredExtension, AbgAtNormalIncidenceCarriedInDirectionCosinesIsAbg) {
  const double a = 0.5, b = 1e-4, g = 2.5;
  std::vector<double> polars = Steps(0, 2, 0.05);
  for (const double p : Steps(2.25, 10, 0.25)) polars.push_back(p);
  for (const double p : Steps(11, 90, 1)) polars.push_back(p);
  const auto bsdf = [&](double thetaS, double) {
    return a / (b + std::pow(std::sin(thetaS * Deg), g));
  };
  const auto model =
      ModelOf({IncidenceOf(0, 0, polars, {0, 90, 180, 270}, bsdf)},
              MeasuredRules{DataFrame::Surface, Extension::DirectionCosines, Quantity::Bsdf});
  const auto inside = LargestDistance(*model, AbgInsideTheDisc(a, b, g));
  EXPECT_LT(inside.polar, AbgInsideTheDiscTolerance);
  EXPECT_LT(inside.azimuth, AbgInsideTheDiscTolerance);
  const auto whole = LargestDistance(*model, *MakeAbgModel(a, b, g)->model);
  EXPECT_LT(whole.polar, AbgTolerance);
  EXPECT_LT(whole.azimuth, AbgTolerance);
}

// Outside the unit disc the shifted pattern is cut.
TEST(MeasuredExtension, DirectionCosinesCutOutsideTheUnitDisc) {
  const Direction incident = DirectionFromAngles(20.0, 0.0);
  const Direction grazing{-std::sqrt(1.0 - 0.01), 0.0, 0.1};
  const auto back = ShiftInDirectionCosines(grazing, Direction{0, 0, 1}, incident);
  EXPECT_FALSE(ShiftInDirectionCosines(grazing, incident, Direction{0, 0, 1}));
  ASSERT_TRUE(back);
  EXPECT_NEAR(back->l, grazing.l + incident.l, 1e-15);
  EXPECT_NEAR(back->l * back->l + back->m * back->m + back->n * back->n, 1.0, 1e-15);
}

// The command: data a rule cannot use, or files that do not say what the
// options say, get a message naming the file and line, and no files.
TEST(MeasuredExtension, MakeRefusesWhatTheRuleCannotUse) {
  const testing::TemporaryDirectory directory;
  const std::string dir = directory.path();
  std::ofstream(dir + "/zero.csv") << "theta_in,phi_in,polar,azimuth,value\n0,0,0,0,1\n0,0,5,0,0\n"
                                      "10,0,0,0,0\n10,0,5,0,0\n";
  std::ofstream(dir + "/ray.csv") << "theta_in,phi_in,polar,azimuth,value\n0,0,0,0,1\n0,0,5,0,0\n";
  struct Case {
    std::string arguments, expected;
  };
  const std::vector<Case> cases = {
      {"--csv '{0}/zero.csv' --extend ray-frame",
       "zero.csv line 4: node 301 (theta_in 10, phi_in 0) has no value above 0"},
      {"--csv '{0}/ray.csv'", "ray.csv: node 102 (theta_in 0, phi_in 15) has no samples (--extend"},
      {"--csv '{0}/ray.csv' --extend ray-frame --frame surface",
       "ray.csv line 1: the first line must be the header theta_in,phi_in,theta_s,phi_s,value "
       "(--frame surface)"},
      {"--csv '{0}/ray.csv' --extend sideways", "--extend: sideways not in"},
      {"--csv '{0}/ray.csv' --quantity radiance", "--quantity: radiance not in"},
      {"--csv '{0}/ray.csv' --between separable", "--between does not apply to --model measured"},
  };
  for (const auto& c : cases) {
    const auto run = testing::RunKorvalinShell(
        fmt::format("tables make --model measured " + c.arguments + " --out '{0}/set'", dir));
    EXPECT_NE(run.exitStatus, 0) << c.arguments;
    EXPECT_NE(run.err.find(c.expected), std::string::npos) << c.arguments << ": " << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/set"));
}

}  // namespace
}  // namespace korvalin::tables
