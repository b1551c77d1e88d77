// Each choice of the least-loss builder against the figure it targets, at
// normal incidence for the default elliptical spot (20 by 5 degrees): the
// polar entries fitted for W1, the azimuth rows started at the edge of a
// lobe, neighbouring rows bridging on opposite sides, rows weighing their
// halo light (for 60 by 10 degrees, also at oblique incidence); and
// regressions planted in a built table (P[100] back at the exact quantile,
// rows back from alpha = 0, rows all bridging on one side, rows chosen by
// their loss alone) that the same limits catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

#include "common/ProjectedGrid.h"
#include "korvalin/fidelity/FidelityFigures.h"
#include "korvalin/fidelity/NodeFidelity.h"
#include "korvalin/tables/builder/AzimuthRows.h"
#include "korvalin/tables/builder/PolarFit.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "sampling/SampleScatterDirection.h"

namespace korvalin::fidelity {
namespace {

using tables::TableEntries;

const int Workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
const tables::IncidenceNode Normal = tables::IncidenceNodeOfNumber(101);

// ---- The polar fit on its own ---------------------------------------------------

// The cumulative probability the fit works with is the library's own draw:
// at the angle PolarAngleAt gives for E, it is E / 100, over the cap and beyond.
TEST(PolarFit, CumulativeIsTheLibrarysOwnDraw) {
  double p[PolarQuantileCount] = {0.0};
  for (int j = 1; j < PolarQuantileCount; ++j) p[j] = 0.7 + 0.3 * j + 0.002 * j * j;
  ScatterTable table{};
  std::memcpy(table.PolarQuantiles, p, sizeof p);
  for (const double e : {0.2, 0.999, 1.0, 3.5, 50.25, 99.9, 100.0}) {
    const double g = PolarAngleAt(e, p, CapSineOf(table));
    EXPECT_NEAR(tables::DrawnPolarCumulative(p, g), e / 100.0, 1e-12) << e;
  }
}

// A Gaussian's density of G (FWHM 20 degrees) up to 86, normalised.
tables::CumulativeCurve GaussianPolarTarget() {
  std::vector<double> knots, density;
  for (int k = 0; k <= 860; ++k) {
    const double g = 0.1 * k;
    knots.push_back(g);
    density.push_back(std::exp(-4.0 * std::log(2.0) * (g / 20.0) * (g / 20.0)) * std::sin(g * Deg));
  }
  return tables::NormalisedCurve(tables::CumulativeOfLinearDensity(knots, density));
}

// The exact quantiles of a target, P[100] at 1 - 10^-4.
void FillExactQuantiles(const tables::CumulativeCurve& target, double (&p)[PolarQuantileCount]) {
  p[0] = 0.0;
  for (int j = 1; j < PolarQuantileCount; ++j)
    p[j] = tables::QuantileOfCurve(target, j == 100 ? 0.9999 : j / 100.0);
}

// Against a Gaussian's density of G, the fitted entries have a smaller W1
// than the exact quantiles, stay in order and keep P[100] within the target.
TEST(PolarFit, FittedEntriesLowerW1) {
  const auto target = GaussianPolarTarget();
  double p[PolarQuantileCount];
  FillExactQuantiles(target, p);
  const double exact = tables::PolarWasserstein(p, target);
  tables::FitPolarEntries(target, 85.0, tables::HaloLightWeight, p);
  EXPECT_LT(tables::PolarWasserstein(p, target), exact / 3.0);
  for (int j = 2; j < PolarQuantileCount; ++j) EXPECT_GE(p[j], p[j - 1]) << j;
  EXPECT_LE(p[100], 85.0);
}

// The halo edge of the Gaussian lies where a quarter-degree cell of its ring
// holds a millionth of the light. At the least W1 alone the last percentile
// draws more than the target beyond it; the halo term takes a quarter of that
// back for a W1 barely larger, and the fit's distance is the lesser of the two.
TEST(PolarFit, TheHaloTermKeepsTheLastPercentileOutOfTheHalo) {
  const auto target = GaussianPolarTarget();
  const tables::HaloEdge edge = tables::HaloEdgeOf(target);
  ASSERT_TRUE(edge.holds);
  const double cellShare =
      tables::DensityAt(target, edge.polar) * 0.25 * 0.25 / (2.0 * std::acos(-1.0) * edge.polar);
  EXPECT_NEAR(cellShare, HaloCellShare, 0.05 * HaloCellShare);
  double leastW1[PolarQuantileCount], fitted[PolarQuantileCount];
  FillExactQuantiles(target, leastW1);
  FillExactQuantiles(target, fitted);
  tables::FitPolarEntries(target, 85.0, 0.0, leastW1);
  tables::FitPolarEntries(target, 85.0, tables::HaloLightWeight, fitted);
  EXPECT_GT(tables::ExcessBeyondHaloEdge(leastW1, edge), 1e-4);
  EXPECT_LT(tables::ExcessBeyondHaloEdge(fitted, edge),
            0.8 * tables::ExcessBeyondHaloEdge(leastW1, edge));
  EXPECT_LT(tables::PolarWasserstein(fitted, target),
            1.02 * tables::PolarWasserstein(leastW1, target));
  EXPECT_LT(tables::PolarFitDistance(fitted, target, tables::HaloLightWeight),
            tables::PolarFitDistance(leastW1, target, tables::HaloLightWeight));
}

// A density of G up to 86 degrees that is `falloff(G) sin G` up to 50 degrees
// and nothing beyond, on knots 0.1 degree apart, normalised.
tables::CumulativeCurve EndingAtFifty(double (*falloff)(double)) {
  std::vector<double> knots, density;
  for (int k = 0; k <= 860; ++k) {
    const double g = 0.1 * k;
    knots.push_back(g);
    density.push_back(g <= 50.0 ? falloff(g) * std::sin(g * Deg) : 0.0);
  }
  return tables::NormalisedCurve(tables::CumulativeOfLinearDensity(knots, density));
}

// Where the target stops abruptly (a scan that ends at 50 degrees with light
// there), P[100] stays at the end, its exact quantile; where its light fades
// out to nothing there, the fit moves P[100] as it moves the others.
TEST(PolarFit, AnAbruptEndKeepsTheLastEntryThere) {
  const auto abrupt = EndingAtFifty([](double g) { return 1.0 - g / 100.0; });
  const auto fading = EndingAtFifty([](double g) { return (50.0 - g) / 50.0; });
  EXPECT_TRUE(tables::EndsAbruptly(abrupt));
  EXPECT_FALSE(tables::EndsAbruptly(fading));
  EXPECT_FALSE(tables::EndsAbruptly(GaussianPolarTarget()));
  for (const auto* target : {&abrupt, &fading}) {
    double p[PolarQuantileCount];
    p[0] = 0.0;
    for (int j = 1; j < PolarQuantileCount; ++j) p[j] = tables::QuantileOfCurve(*target, j / 100.0);
    const double end = p[100];
    tables::FitPolarEntries(*target, 85.0, tables::HaloLightWeight, p);
    if (target == &abrupt)
      EXPECT_EQ(p[100], end);
    else
      EXPECT_LT(p[100], end - 0.1);
    for (int j = 2; j < PolarQuantileCount; ++j) EXPECT_GE(p[j], p[j - 1]) << j;
  }
}

// ---- The azimuth rows on their own ------------------------------------------------

// Two lobes, around 0 and 180 degrees, with next to nothing (1e-7 of the
// peak) between 30 and 150 and between 210 and 330: the least-loss row starts
// at a lobe's edge, ends at the far edge of the other and crosses one nearly
// empty arc with one step; the quantile row from alpha = 0 crosses both, each
// with the two steps beside its knot at 90 or 270.
tables::CumulativeCurve TwoLobeRing() {
  std::vector<double> knots, density;
  for (int m = 0; m <= 1440; ++m) {
    const double a = 0.25 * m;
    const double fromLobe = std::min({std::fabs(a), std::fabs(a - 180.0), std::fabs(a - 360.0)});
    knots.push_back(a);
    density.push_back(std::max(3e-6, 30.0 - fromLobe));
  }
  return tables::CumulativeOfLinearDensity(knots, density);
}

// One slice at G = 10 holding the whole ring, in quarter degrees of azimuth.
tables::RingSlicing OneSliceOf(const tables::CumulativeCurve& ring) {
  tables::RingSlicing slices{{10.0}, {}};
  slices.azimuthCells.emplace_back(1440, 0.0);
  for (int q = 0; q < 1440; ++q)
    slices.azimuthCells[0][q] =
        (tables::CumulativeAt(ring, 0.25 * (q + 1)) - tables::CumulativeAt(ring, 0.25 * q)) /
        tables::TotalOfCurve(ring);
  return slices;
}

// Steps of a row whose middle lies in the empty arc toward +b (30 to 150) or
// toward -b (210 to 330).
int EmptyStepsBetween(const tables::AzimuthRow& row, double from, double to) {
  int steps = 0;
  for (int c = 0; c < AzimuthQuantileCount - 1; ++c) {
    const double middle = std::fmod(0.5 * (row[c] + row[c + 1]) + 720.0, 360.0);
    steps += middle > from && middle < to;
  }
  return steps;
}
int EmptySteps(const tables::AzimuthRow& row) {
  return EmptyStepsBetween(row, 30.0, 150.0) + EmptyStepsBetween(row, 210.0, 330.0);
}

TEST(AzimuthRows, ALeastLossRowStartsAtALobesEdgeAndBridgesOnce) {
  const auto ring = TwoLobeRing();
  const auto slices = OneSliceOf(ring);
  tables::AzimuthRow quantiles, leastLoss;
  tables::FillQuantileAzimuthRow(ring, quantiles);
  tables::FillLeastLossAzimuthRow(ring, slices, tables::EmptyArcTie::First, tables::RowHaloWeight,
                                  leastLoss);
  EXPECT_EQ(EmptySteps(quantiles), 4);
  EXPECT_EQ(EmptySteps(leastLoss), 1);
  // From the edge of either lobe (at -30 or 150, within the few knots whose
  // density the row reads as 0) across one lobe, one arc and the other lobe.
  EXPECT_NEAR(std::fmod(leastLoss[0] + 360.0, 180.0), 150.0, 1.0);
  EXPECT_NEAR(leastLoss[AzimuthQuantileCount - 1] - leastLoss[0], 240.0, 2.0);
  EXPECT_LT(tables::RowLoss(leastLoss, slices), tables::RowLoss(quantiles, slices));
}

// The two empty arcs of the symmetric ring are equally long: a row that skips
// the first from alpha = 0 bridges the one toward -b, a row that skips the
// last bridges the one toward +b, at the same loss; even and odd rings take
// one each.
TEST(AzimuthRows, TiedEmptyArcsAreBridgedOnOppositeSidesByNeighbouringRings) {
  const auto ring = TwoLobeRing();
  const auto slices = OneSliceOf(ring);
  tables::AzimuthRow first, last;
  tables::FillLeastLossAzimuthRow(ring, slices, tables::EmptyArcTie::First, tables::RowHaloWeight,
                                  first);
  tables::FillLeastLossAzimuthRow(ring, slices, tables::EmptyArcTie::Last, tables::RowHaloWeight,
                                  last);
  EXPECT_EQ(EmptyStepsBetween(first, 210.0, 330.0), 1);
  EXPECT_EQ(EmptyStepsBetween(first, 30.0, 150.0), 0);
  EXPECT_EQ(EmptyStepsBetween(last, 30.0, 150.0), 1);
  EXPECT_EQ(EmptyStepsBetween(last, 210.0, 330.0), 0);
  // The same loss up to the rounding of the entries to float.
  EXPECT_NEAR(tables::RowLoss(first, slices), tables::RowLoss(last, slices),
              1e-4 * tables::RowLoss(first, slices));
  EXPECT_NE(tables::EmptyArcTieOfRing(6), tables::EmptyArcTieOfRing(7));
}

// ---- Each choice against the figure it targets ------------------------------------

struct BuiltTables {
  std::unique_ptr<ScatterTable> quantiles = std::make_unique<ScatterTable>();
  std::unique_ptr<ScatterTable> leastLoss = std::make_unique<ScatterTable>();
};

class BuilderChoices : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    model_ = new ToolResult<tables::BuiltModel>(tables::MakeEllipticalModel(20.0, 5.0));
    target_ =
        new TargetScatter(NormalisedTarget(TargetIntegralsAt(*(*model_)->model, Normal, Workers)));
    built_ = new BuiltTables;
    tables::BuildScatterTable(*(*model_)->model, Normal, TableEntries::Quantiles,
                              *built_->quantiles);
    tables::BuildScatterTable(*(*model_)->model, Normal, TableEntries::LeastLoss,
                              *built_->leastLoss);
    today_ = new FidelityFigures(FiguresOf(*built_->quantiles));
  }
  static void TearDownTestSuite() {
    delete today_;
    delete built_;
    delete target_;
    delete model_;
  }

  static FidelityFigures FiguresOf(const ScatterTable& table) {
    return fidelity::FiguresOf(TablesScatterOf(TableStatesAt(table, Normal, Workers)), *target_,
                               table.PolarQuantiles[PolarQuantileCount - 1]);
  }
  // The least-loss table with the polar entries, or the rows, of the quantile table.
  static std::unique_ptr<ScatterTable> WithQuantilePolar() {
    auto table = std::make_unique<ScatterTable>(*built_->leastLoss);
    std::memcpy(table->PolarQuantiles, built_->quantiles->PolarQuantiles,
                sizeof table->PolarQuantiles);
    return table;
  }
  static std::unique_ptr<ScatterTable> WithQuantileRows() {
    auto table = std::make_unique<ScatterTable>(*built_->leastLoss);
    std::memcpy(table->AzimuthQuantiles, built_->quantiles->AzimuthQuantiles,
                sizeof table->AzimuthQuantiles);
    return table;
  }

  // The tables' light in halo cells toward +b (y > 0) and toward -b (y < 0):
  // the faint fans of the rows' bridging steps.
  struct HaloSides {
    double towardPlusB = 0.0;
    double towardMinusB = 0.0;
  };
  static HaloSides HaloSidesOf(const ScatterTable& table) {
    const TablesScatter tables = TablesScatterOf(TableStatesAt(table, Normal, Workers));
    HaloSides sides;
    for (int j = 0; j < ProjectedCellsPerSide; ++j)
      for (int i = 0; i < ProjectedCellsPerSide; ++i) {
        const int c = ProjectedCellOf(i, j);
        if (!(target_->cells[c] < HaloCellShare)) continue;
        (j >= ProjectedCellsPerSide / 2 ? sides.towardPlusB : sides.towardMinusB) +=
            tables.cells[c];
      }
    return sides;
  }

  static ToolResult<tables::BuiltModel>* model_;
  static TargetScatter* target_;
  static BuiltTables* built_;
  static FidelityFigures* today_;  // of the exact quantiles
};

ToolResult<tables::BuiltModel>* BuilderChoices::model_ = nullptr;
TargetScatter* BuilderChoices::target_ = nullptr;
BuiltTables* BuilderChoices::built_ = nullptr;
FidelityFigures* BuilderChoices::today_ = nullptr;

// The fitted polar entries cut W1 of G to a third and KS to a half; P[100]
// put back at the exact quantile undoes it.
TEST_F(BuilderChoices, FittedPolarEntriesCutW1AndKs) {
  const FidelityFigures fitted = FiguresOf(*WithQuantileRows());
  EXPECT_LT(fitted.polarW1, today_->polarW1 / 3.0);
  EXPECT_LT(fitted.polarKs, today_->polarKs / 2.0);

  auto planted = WithQuantileRows();
  planted->PolarQuantiles[100] = built_->quantiles->PolarQuantiles[100];
  EXPECT_GT(FiguresOf(*planted).polarW1, today_->polarW1 / 3.0);
}

// Rows from the edge of a lobe cut the stray light and the TV on their own;
// with the fitted polar entries the stray light falls below a quarter, and
// rows put back from alpha = 0 undo that.
TEST_F(BuilderChoices, RowsFromTheEdgeOfALobeCutTheHalo) {
  const FidelityFigures rowsAlone = FiguresOf(*WithQuantilePolar());
  EXPECT_LT(rowsAlone.strayLight, 0.75 * today_->strayLight);
  EXPECT_LT(rowsAlone.totalVariation, today_->totalVariation);
  EXPECT_GT(FiguresOf(*WithQuantileRows()).strayLight, today_->strayLight / 4.0);
}

// Together: every figure better than the exact quantiles', the TV by 7%
// (a tenth before the rows traded a few percent of it for less stray light).
TEST_F(BuilderChoices, TheDefaultBuildIsCloserOnEveryFigure) {
  const FidelityFigures leastLoss = FiguresOf(*built_->leastLoss);
  EXPECT_LT(leastLoss.totalVariation, 0.93 * today_->totalVariation);
  EXPECT_LT(leastLoss.strayLight, today_->strayLight / 4.0);
  EXPECT_LT(leastLoss.polarKs, today_->polarKs / 2.0);
  EXPECT_LT(leastLoss.polarW1, today_->polarW1 / 3.0);
}

// A row turned over alpha -> -alpha: entry c becomes -row[360 - c], still increasing.
void MirrorRow(tables::AzimuthRow& row) {
  tables::AzimuthRow turned;
  for (int c = 0; c < AzimuthQuantileCount; ++c) turned[c] = -row[AzimuthQuantileCount - 1 - c];
  std::copy(turned, turned + AzimuthQuantileCount, row);
}

// Neighbouring rows bridge on opposite sides, so the bridged light is shared
// between the fans toward +b and -b; rows planted all on one side (the odd
// rows turned over) put it all in one fan: a brighter side, and a difference
// between the sides (the fan's own light) more than four times larger, at no
// better TV.
TEST_F(BuilderChoices, NeighbouringRowsShareTheFanBetweenBothSides) {
  const HaloSides shared = HaloSidesOf(*built_->leastLoss);
  auto oneSided = std::make_unique<ScatterTable>(*built_->leastLoss);
  for (int ring = 1; ring < AzimuthRowCount; ring += 2) MirrorRow(oneSided->AzimuthQuantiles[ring]);
  const HaloSides planted = HaloSidesOf(*oneSided);
  const auto brightest = [](const HaloSides& h) { return std::max(h.towardPlusB, h.towardMinusB); };
  const auto imbalance = [](const HaloSides& h) {
    return std::fabs(h.towardPlusB - h.towardMinusB);
  };
  EXPECT_LT(brightest(shared), brightest(planted));
  EXPECT_LT(imbalance(shared), 0.25 * imbalance(planted));
  EXPECT_LE(FiguresOf(*built_->leastLoss).totalVariation, FiguresOf(*oneSided).totalVariation);
}

// ---- The halo term against the figure it targets -----------------------------------

// A round Gaussian (FWHM 20 degrees), whose rows are round, so that its stray
// light is the polar entries' alone: the default fit holds it below 0.6 of
// the exact quantiles' with KS at a half and W1 at a third of theirs; the
// polar entries planted back at the least W1 alone (the last percentile
// spread flat out to a hard edge) light the halo more.
TEST(HaloTerm, TheGaussiansStrayLightFalls) {
  const auto model = tables::MakeGaussianModel(20.0);
  ASSERT_TRUE(model.ok()) << model.error();
  const TargetScatter target = NormalisedTarget(TargetIntegralsAt(*model->model, Normal, Workers));
  const auto figuresOf = [&](const ScatterTable& table) {
    return FiguresOf(TablesScatterOf(TableStatesAt(table, Normal, Workers)), target,
                     table.PolarQuantiles[PolarQuantileCount - 1]);
  };
  auto quantiles = std::make_unique<ScatterTable>();
  auto leastLoss = std::make_unique<ScatterTable>();
  tables::BuildScatterTable(*model->model, Normal, TableEntries::Quantiles, *quantiles);
  tables::BuildScatterTable(*model->model, Normal, TableEntries::LeastLoss, *leastLoss);
  const FidelityFigures today = figuresOf(*quantiles);
  const FidelityFigures fitted = figuresOf(*leastLoss);
  EXPECT_LE(fitted.strayLight, 0.6 * today.strayLight);
  EXPECT_LT(fitted.polarKs, today.polarKs / 2.0);
  EXPECT_LT(fitted.polarW1, today.polarW1 / 3.0);
  EXPECT_LE(fitted.totalVariation, today.totalVariation);

  auto planted = std::make_unique<ScatterTable>(*leastLoss);
  std::memcpy(planted->PolarQuantiles, quantiles->PolarQuantiles, sizeof planted->PolarQuantiles);
  tables::FitPolarEntries(tables::NormalisedCurve(target.polar),
                          tables::LargestTabulatedPolarAngle(), 0.0, planted->PolarQuantiles);
  EXPECT_GT(figuresOf(*planted).strayLight, fitted.strayLight);
}

// ---- The rows' halo term against the figure it targets ------------------------------

// The spot of 60 by 10 degrees, one table for every node, at normal incidence
// and at node 403 (15 degrees of incidence), where the horizon takes the
// target's own faint light beyond the last polar entry: rows chosen with
// their halo light weighed hold the stray light to half the exact
// quantiles' at both, for a TV at most 6% above that of rows chosen by their
// loss alone (the base weight's 1%, and the 5% the table's heavier weight may
// add); those rows, planted back, light the halo a tenth more.
TEST(RowHaloTerm, TheBridgingFansFallAtObliqueIncidence) {
  const auto model = tables::MakeEllipticalModel(60.0, 10.0);
  ASSERT_TRUE(model.ok()) << model.error();
  auto quantiles = std::make_unique<ScatterTable>();
  auto weighed = std::make_unique<ScatterTable>();
  auto lossAlone = std::make_unique<ScatterTable>();
  tables::BuildScatterTable(*model->model, Normal, TableEntries::Quantiles, *quantiles);
  tables::BuildScatterTable(*model->model, Normal, TableEntries::LeastLoss, *weighed);
  tables::BuildScatterTable(*model->model, Normal, TableEntries::LeastLoss, *lossAlone, 0.0);
  for (const int number : {101, 403}) {
    const tables::IncidenceNode node = tables::IncidenceNodeOfNumber(number);
    const TargetScatter target = NormalisedTarget(TargetIntegralsAt(*model->model, node, Workers));
    const auto figuresOf = [&](const ScatterTable& table) {
      return FiguresOf(TablesScatterOf(TableStatesAt(table, node, Workers)), target,
                       table.PolarQuantiles[PolarQuantileCount - 1]);
    };
    const FidelityFigures today = figuresOf(*quantiles);
    const FidelityFigures fitted = figuresOf(*weighed);
    const FidelityFigures planted = figuresOf(*lossAlone);
    EXPECT_LE(fitted.strayLight, 0.5 * today.strayLight) << number;
    EXPECT_LE(fitted.totalVariation, 1.06 * planted.totalVariation) << number;
    EXPECT_GT(planted.strayLight, 1.1 * fitted.strayLight) << number;
  }
}

}  // namespace
}  // namespace korvalin::fidelity
