// Both distributions on sets whose error is known: a set built exactly for a
// tophat sits at the floor the format sets for it, and a set whose azimuth
// rows are turned by a known angle lies that far from its target.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>

#include "common/TurnAngles.h"
#include "korvalin/fidelity/NodeFidelity.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/models/AnalyticModels.h"

namespace korvalin::fidelity {
namespace {

const int Workers = static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
const tables::IncidenceNode Normal = tables::IncidenceNodeOfNumber(101);
const double Pi = 4.0 * std::atan(1.0);

// The figures of a table at normal incidence against a model.
FidelityFigures FiguresAtNormal(const tables::ScatterModel& model, const ScatterTable& table) {
  const TargetScatter target = NormalisedTarget(TargetIntegralsAt(model, Normal, Workers));
  const TablesScatter drawn = TablesScatterOf(TableStatesAt(table, Normal, Workers));
  return FiguresOf(drawn, target, table.PolarQuantiles[PolarQuantileCount - 1]);
}

std::unique_ptr<ScatterTable> ExactTable(const tables::ScatterModel& model) {
  auto table = std::make_unique<ScatterTable>();
  const ToolResult<double> built =
      tables::BuildScatterTable(model, Normal, tables::TableEntries::Quantiles, *table);
  EXPECT_TRUE(built.ok()) << built.error();
  return table;
}

// The density of G per degree that a table's polar entries give with u2
// taken as continuous: a hundredth evenly between entries, and the cap's
// hundredth spread like sin G up to P[1].
double TablesPolarDensity(const ScatterTable& table, double g) {
  const double* p = table.PolarQuantiles;
  if (!(g > 0.0) || !(g < p[100])) return 0.0;
  if (g < p[1]) return 0.01 * std::sin(g * Deg) * Deg / (1.0 - std::cos(p[1] * Deg));
  int j = 1;
  while (!(g < p[j + 1])) ++j;
  return 0.01 / (p[j + 1] - p[j]);
}

// The density of G per degree of a tophat of half-angle H: sin G / (1 - cos H).
double TopHatPolarDensity(double halfAngle, double g) {
  return g <= halfAngle ? std::sin(g * Deg) * Deg / (1.0 - std::cos(halfAngle * Deg)) : 0.0;
}

// A light spread evenly around each ring of G with density p(G) per degree,
// over the projected cells (density per unit area p(G) / (2 pi G)), by the
// midpoint rule on 40 x 40 points per cell, within `reach` degrees.
template <class Density>
ProjectedCells RingLightInCells(const Density& perDegree, double reach) {
  constexpr int Points = 40;
  const double step = ProjectedCellWidth / Points;
  ProjectedCells cells = EmptyProjectedCells();
  for (int row = ProjectedIndexOf(-reach); row <= ProjectedIndexOf(reach); ++row)
    for (int column = ProjectedIndexOf(-reach); column <= ProjectedIndexOf(reach); ++column) {
      double sum = 0.0;
      for (int a = 0; a < Points; ++a)
        for (int b = 0; b < Points; ++b) {
          const double g = std::hypot(ProjectedCellStart(column) + (a + 0.5) * step,
                                      ProjectedCellStart(row) + (b + 0.5) * step);
          sum += perDegree(g) / (2.0 * Pi * g) * step * step;
        }
      cells[ProjectedCellOf(column, row)] = sum;
    }
  return cells;
}

// Every percentile of a tophat spread evenly in G where the target grows as
// sin G: that separates a set built exactly for it from its target, and the
// floor it sets is worked out here apart from the tool, with u2 continuous.
// The tool's TV lies within the granularity of the library's deviates (the
// distance of its enumeration from that continuous light) of the floor.
TEST(KnownError, ATopHatBuiltExactlySitsAtTheFormatsFloor) {
  for (const double halfAngle : {10.0, 20.0}) {
    SCOPED_TRACE(halfAngle);
    const auto made = tables::MakeTopHatModel(halfAngle);
    const auto table = ExactTable(*made->model);
    const TargetScatter target = NormalisedTarget(TargetIntegralsAt(*made->model, Normal, Workers));
    const TablesScatter drawn = TablesScatterOf(TableStatesAt(*table, Normal, Workers));
    const FidelityFigures figures = FiguresOf(drawn, target, halfAngle);

    const double reach = halfAngle + 1.0;
    const ProjectedCells continuous =
        RingLightInCells([&](double g) { return TablesPolarDensity(*table, g); }, reach);
    const ProjectedCells cone =
        RingLightInCells([&](double g) { return TopHatPolarDensity(halfAngle, g); }, reach);
    // The tool's target and the cone here agree within the midpoint rule's own error.
    EXPECT_LT(TotalVariation(target.cells, cone), 5e-5);
    const double floor = TotalVariation(continuous, cone);
    const double granularity = TotalVariation(drawn.cells, continuous);
    EXPECT_LT(granularity, 3e-4);
    EXPECT_NEAR(figures.totalVariation, floor, granularity + 2e-5);

    EXPECT_LT(figures.polarKs, 1e-3);
    EXPECT_NEAR(figures.strayLight, 0.0, 1e-4);
    EXPECT_DOUBLE_EQ(figures.beyondLastEntry, 0.0);
    EXPECT_NEAR(figures.tables.alongA, 2.0 * halfAngle, 0.1);
    EXPECT_NEAR(figures.target.alongB, 2.0 * halfAngle, 0.05);
  }
}

// A tophat over one half of the azimuths: I = 1 for G <= 20 and alpha in [0, 180).
class HalfDisc : public tables::ScatterModel {
 public:
  double Intensity(const tables::IncidenceNode&, const tables::ModelAngles& angles) const override {
    return angles.polar <= Radius && angles.sinAzimuth > 0.0 ? 1.0 : 0.0;
  }
  double SupportEnd(const tables::IncidenceNode&) const override { return Radius; }
  double FeatureWidth(const tables::IncidenceNode&) const override { return Radius; }
  bool DependsOnAzimuth() const override { return true; }
  bool SameForEveryNode() const override { return true; }

  static constexpr double Radius = 20.0;
};

// Turning every row by d moves the half disc by d: the light in the wedge of
// d that leaves the target's half, d / 180 of it, is the distance.
TEST(KnownError, RowsTurnedByAKnownAngleLieThatFar) {
  const HalfDisc model;
  const auto table = ExactTable(model);
  const double floor = FiguresAtNormal(model, *table).totalVariation;
  EXPECT_LT(floor, 0.01);
  for (const double turn : {45.0, 90.0}) {
    SCOPED_TRACE(turn);
    auto turned = std::make_unique<ScatterTable>(*table);
    for (auto& row : turned->AzimuthQuantiles)
      for (float& entry : row) entry = static_cast<float>(entry + turn);
    const FidelityFigures figures = FiguresAtNormal(model, *turned);
    EXPECT_NEAR(figures.totalVariation, turn / BackwardPolarAngle, floor + 0.005);
    // Turning leaves G alone.
    EXPECT_LT(figures.polarKs, 1e-3);
  }
}

}  // namespace
}  // namespace korvalin::fidelity
