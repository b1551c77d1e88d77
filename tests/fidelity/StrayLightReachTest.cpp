// How far the builder takes the stray light down, and what that costs: the
// default build against the build without its halo lowering (rows at the base
// halo weight, polar entries at their least distance), at normal incidence
// and where the horizon reaches the spot; the rows' halo weight chosen within
// its loss budget; and the least stray light the rows' candidates reach when
// chosen for it alone, beside the figure the default build reaches.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "korvalin/fidelity/NodeFidelity.h"
#include "korvalin/tables/builder/AzimuthRows.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/models/AnalyticModels.h"

namespace korvalin::fidelity {
namespace {

using tables::HaloLowering;
using tables::TableEntries;

const int Workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));

// The figures of the least-loss table of a model at a node.
FidelityFigures FiguresAt(const tables::ScatterModel& model, int number, double rowHaloWeight,
                          HaloLowering lowering) {
  const tables::IncidenceNode node = tables::IncidenceNodeOfNumber(number);
  auto table = std::make_unique<ScatterTable>();
  EXPECT_TRUE(tables::BuildScatterTable(model, node, TableEntries::LeastLoss, *table, rowHaloWeight,
                                        lowering)
                  .ok());
  const TargetScatter target = NormalisedTarget(TargetIntegralsAt(model, node, Workers));
  return FiguresOf(TablesScatterOf(TableStatesAt(*table, node, Workers)), target,
                   table->PolarQuantiles[PolarQuantileCount - 1]);
}

struct ReachCase {
  std::string name;
  ToolResult<tables::BuiltModel> model;
  int node;
  double strayAtMost;   // the stray light the default build keeps below, a share of the light
                        // (for 20 x 5 the sound rows' 0.066%, to its last digit)
  double strayFallsBy;  // the least share of the unlowered build's stray light it removes
};

// Every figure but the stray light within 5% of the unlowered build's, and
// the stray light lower by at least the case's share (and below its line).
TEST(StrayLightReach, TheDefaultBuildTradesAtMostFivePercentForLessStrayLight) {
  std::vector<ReachCase> cases;
  cases.push_back({"20 x 5", tables::MakeEllipticalModel(20.0, 5.0), 101, 0.000665, 0.10});
  cases.push_back({"60 x 10", tables::MakeEllipticalModel(60.0, 10.0), 101, 0.00310, 0.02});
  cases.push_back(
      {"60 x 10 at 15 deg", tables::MakeEllipticalModel(60.0, 10.0), 403, 0.00310, 0.02});
  cases.push_back({"gaussian 20", tables::MakeGaussianModel(20.0), 101, 0.00215, 0.03});
  for (const ReachCase& c : cases) {
    ASSERT_TRUE(c.model.ok()) << c.model.error();
    const tables::ScatterModel& model = *c.model->model;
    const FidelityFigures lowered =
        FiguresAt(model, c.node, tables::RowHaloWeight, HaloLowering::Bounded);
    const FidelityFigures plain =
        FiguresAt(model, c.node, tables::RowHaloWeight, HaloLowering::None);
    EXPECT_LE(lowered.strayLight, c.strayAtMost) << c.name;
    EXPECT_LE(lowered.strayLight, (1.0 - c.strayFallsBy) * plain.strayLight) << c.name;
    EXPECT_LE(lowered.totalVariation, 1.05 * plain.totalVariation) << c.name;
    EXPECT_LE(lowered.polarKs, 1.05 * plain.polarKs) << c.name;
    EXPECT_LE(lowered.polarW1, 1.05 * plain.polarW1) << c.name;
  }
}

// Two rings of equal shares, each with a row that loses a little more and
// lights the halo less than the other: the first ring's trade pays off from a
// weight of 8 and fits the loss budget, the second's from 20 and, with the
// first's, exceeds it. The table takes a weight at which only the first ring
// trades; where the second's trade is cheaper, a weight at which both do.
TEST(StrayLightReach, TheRowsHaloWeightStaysWithinTheLossBudget) {
  const double base = 0.1;
  const double budget = tables::RowLossBudget * base;  // on the rings' summed loss
  const auto ringOf = [&](double extraLoss, double switchWeight) {
    return std::vector<tables::RowCandidate>{{base + extraLoss, 0.0, 0, 0.0},
                                             {base, extraLoss / switchWeight, -1, 0.0}};
  };
  const std::vector<double> shares = {0.5, 0.5};
  const std::vector<std::vector<tables::RowCandidate>> rings = {ringOf(budget, 8.0),
                                                                ringOf(3.0 * budget, 20.0)};
  const double weight = tables::TableHaloWeight(rings, shares, 1.0);
  EXPECT_EQ(tables::LeastChoiceLoss(rings[0], weight), 0u) << weight;
  EXPECT_EQ(tables::LeastChoiceLoss(rings[1], weight), 1u) << weight;
  const std::vector<std::vector<tables::RowCandidate>> cheaper = {rings[0],
                                                                  ringOf(0.5 * budget, 20.0)};
  const double heavier = tables::TableHaloWeight(cheaper, shares, 1.0);
  EXPECT_EQ(tables::LeastChoiceLoss(cheaper[0], heavier), 0u) << heavier;
  EXPECT_EQ(tables::LeastChoiceLoss(cheaper[1], heavier), 0u) << heavier;
  // At the base weight neither trades; a base weight of 0 stays 0.
  EXPECT_EQ(tables::LeastChoiceLoss(rings[0], 1.0), 1u);
  EXPECT_EQ(tables::TableHaloWeight(rings, shares, 0.0), 0.0);
}

// The rows chosen for their stray light alone (a weight that dwarfs any
// loss) reach the least stray light of the candidates at a far larger TV;
// the default build lies between, within 30% of that least for 20 x 5.
TEST(StrayLightReach, RowsChosenForTheirStrayLightAloneReachLessAtAFarLargerTv) {
  const auto model = tables::MakeEllipticalModel(20.0, 5.0);
  ASSERT_TRUE(model.ok()) << model.error();
  const FidelityFigures built =
      FiguresAt(*model->model, 101, tables::RowHaloWeight, HaloLowering::Bounded);
  const FidelityFigures strayAlone = FiguresAt(*model->model, 101, 1e6, HaloLowering::None);
  RecordProperty("stray_alone", std::to_string(strayAlone.strayLight));
  RecordProperty("stray_alone_tv", std::to_string(strayAlone.totalVariation));
  EXPECT_LT(strayAlone.strayLight, built.strayLight);
  EXPECT_LE(built.strayLight, 1.3 * strayAlone.strayLight) << strayAlone.strayLight;
  EXPECT_GT(strayAlone.totalVariation, 1.2 * built.totalVariation);
}

}  // namespace
}  // namespace korvalin::fidelity
