#include "korvalin/tables/MeasuredModel.h"

#include <algorithm>

#include "common/TurnAngles.h"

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

class MeasuredModel : public ScatterModel {
 public:
  explicit MeasuredModel(std::vector<MeasuredGrid> grids) : grids_(std::move(grids)) {}

  double Intensity(const IncidenceNode& node, const ModelAngles& angles) const override {
    return MeasuredIntensity(GridOf(node), angles.polar, angles.azimuth);
  }
  double SupportEnd(const IncidenceNode& node) const override { return GridOf(node).polars.back(); }
  // The finest spacing of the polar samples.
  double FeatureWidth(const IncidenceNode& node) const override {
    const auto& polars = GridOf(node).polars;
    double width = polars.back();
    for (std::size_t p = 1; p < polars.size(); ++p) width = std::min(width, polars[p] - polars[p - 1]);
    return width;
  }
  bool DependsOnAzimuth() const override {
    return std::any_of(grids_.begin(), grids_.end(),
                       [](const MeasuredGrid& grid) { return grid.azimuths.size() > 1; });
  }
  bool SameForEveryNode() const override { return false; }

 private:
  const MeasuredGrid& GridOf(const IncidenceNode& node) const {
    return grids_[TableRowOfNumber(node.tableNumber)];
  }
  std::vector<MeasuredGrid> grids_;
};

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

ModelOrError MakeMeasuredModel(std::vector<MeasuredGrid> grids) {
  if (grids.size() != static_cast<std::size_t>(TableCount))
    return {nullptr, "a measured model needs the samples of all 35 nodes"};
  return {std::make_unique<MeasuredModel>(std::move(grids)), {}};
}

}  // namespace korvalin::tables
