#include "korvalin/bsdfxml/BsdfSymmetry.h"

#include <cmath>
#include <functional>

#include "korvalin/bsdfxml/Hemisphere.h"

namespace korvalin::bsdfxml {
namespace {

// Cells along each side of the square of outgoing directions.
constexpr int GridCells = 128;

// The outgoing direction at the centre of each cell of the square: the cells
// hold equal projected solid angle.
const std::vector<Direction>& OutgoingGrid() {
  static const std::vector<Direction> grid = [] {
    std::vector<Direction> directions;
    for (int i = 0; i < GridCells; ++i)
      for (int j = 0; j < GridCells; ++j) {
        const DiskPoint p = DiskOfSquare({(i + 0.5) / GridCells, (j + 0.5) / GridCells});
        directions.push_back({p.x, p.y, std::sqrt(std::max(0.0, 1.0 - p.x * p.x - p.y * p.y))});
      }
    return directions;
  }();
  return grid;
}

using Mirror = std::function<Direction(const Direction&)>;

// Half the L1 distance between f(in, o) and g(o) over the grid, each normalised
// to sum 1; 1 when one has light and the other none, 0 when neither has.
double TotalVariation(const std::function<double(const Direction&)>& f,
                      const std::function<double(const Direction&)>& g) {
  const auto& grid = OutgoingGrid();
  std::vector<double> p(grid.size());
  std::vector<double> q(grid.size());
  double sumP = 0.0;
  double sumQ = 0.0;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    p[k] = f(grid[k]);
    q[k] = g(grid[k]);
    sumP += p[k];
    sumQ += q[k];
  }
  if (sumP <= 0.0 && sumQ <= 0.0) return 0.0;
  if (sumP <= 0.0 || sumQ <= 0.0) return 1.0;
  double distance = 0.0;
  for (std::size_t k = 0; k < grid.size(); ++k) distance += std::fabs(p[k] / sumP - q[k] / sumQ);
  return 0.5 * distance;
}

}  // namespace

Asymmetry MeasureAsymmetry(const BsdfFunction& bsdf, const std::vector<Direction>& incidences) {
  const std::pair<const char*, Mirror> mirrors[] = {{"the x axis", MirroredInY},
                                                    {"the y axis", MirroredInX}};
  Asymmetry largest;
  for (std::size_t i = 0; i < incidences.size(); ++i) {
    const Direction& in = incidences[i];
    for (const auto& [name, mirror] : mirrors) {
      const double distance =
          TotalVariation([&](const Direction& o) { return bsdf.Value(in, o); },
                         [&, m = mirror](const Direction& o) { return bsdf.Value(m(in), m(o)); });
      if (largest.incidence < 0 || distance > largest.distance)
        largest = {distance, static_cast<int>(i), name};
    }
  }
  return largest;
}

double DistributionDistance(const BsdfFunction& a, const BsdfFunction& b, const Direction& in) {
  return TotalVariation([&](const Direction& o) { return a.Value(in, o); },
                        [&](const Direction& o) { return b.Value(in, o); });
}

}  // namespace korvalin::bsdfxml
