// The figures of a set do not depend on how many threads measure it: the
// nodes measured side by side give the same bits as one after another, and
// the listener hears them in the order they were chosen.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "korvalin/fidelity/SetFidelity.h"
#include "korvalin/tables/builder/QuantileBuilder.h"

namespace korvalin::fidelity {
namespace {

// A cone whose half-angle grows with the incidence, 8 degrees plus a tenth of
// it: a target and tables that differ between nodes of different incidence.
class WideningCone : public tables::ScatterModel {
 public:
  double Intensity(const tables::IncidenceNode& node,
                   const tables::ModelAngles& angles) const override {
    return angles.polar <= HalfAngle(node) ? 1.0 : 0.0;
  }
  double SupportEnd(const tables::IncidenceNode& node) const override { return HalfAngle(node); }
  double FeatureWidth(const tables::IncidenceNode& node) const override { return HalfAngle(node); }
  bool DependsOnAzimuth() const override { return false; }
  bool SameForEveryNode() const override { return false; }

 private:
  static double HalfAngle(const tables::IncidenceNode& node) { return 8.0 + 0.1 * node.theta; }
};

// What the listener heard of one node.
struct Heard {
  int tableNumber;
  FidelityFigures figures;
};

struct Measured {
  std::vector<NodeFigures> figures;
  std::vector<Heard> heard;
};

Measured MeasureOn(int workers, const tables::ScatterModel& model,
                   const std::vector<ScatterTable>& set, const std::vector<int>& nodes) {
  Measured measured;
  measured.figures = MeasureSetFidelity(model, set, nodes, workers,
                                        [&](const tables::IncidenceNode& node, const TablesScatter&,
                                            const TargetScatter&, const FidelityFigures& figures) {
                                          measured.heard.push_back({node.tableNumber, figures});
                                        });
  return measured;
}

bool SameBits(const FidelityFigures& a, const FidelityFigures& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Nodes 101 and 102 share one table (the cone is the same at both), 507 has its own.
TEST(SetFidelity, TheSameFiguresOnOneThreadAsOnSeveral) {
  const WideningCone model;
  std::vector<ScatterTable> set(TableCount);
  for (const int number : {101, 507}) {
    ScatterTable table;
    const auto built = tables::BuildScatterTable(model, tables::IncidenceNodeOfNumber(number),
                                                 tables::TableEntries::Quantiles, table);
    ASSERT_TRUE(built.ok()) << built.error();
    for (int row = 0; row < TableCount; ++row)
      if (number == 101 || TableNumberOfRow(row) == number) set[row] = table;
  }
  const std::vector<int> nodes = {507, 101, 102};
  const Measured alone = MeasureOn(1, model, set, nodes);
  const Measured several = MeasureOn(4, model, set, nodes);

  ASSERT_EQ(alone.figures.size(), nodes.size());
  ASSERT_EQ(several.figures.size(), nodes.size());
  ASSERT_EQ(several.heard.size(), nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(nodes[i]);
    EXPECT_EQ(alone.figures[i].tableNumber, nodes[i]);
    EXPECT_EQ(several.figures[i].tableNumber, nodes[i]);
    EXPECT_EQ(several.heard[i].tableNumber, nodes[i]);
    EXPECT_TRUE(SameBits(alone.figures[i].figures, several.figures[i].figures));
    EXPECT_TRUE(SameBits(several.heard[i].figures, several.figures[i].figures));
  }
  // The wider cone at 507 is a different set of figures: the comparison can tell nodes apart.
  EXPECT_FALSE(SameBits(several.figures[0].figures, several.figures[1].figures));
}

}  // namespace
}  // namespace korvalin::fidelity
