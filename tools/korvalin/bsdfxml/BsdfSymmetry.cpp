#include "korvalin/bsdfxml/BsdfSymmetry.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "korvalin/bsdfxml/Hemisphere.h"

namespace korvalin::bsdfxml {
namespace {

// Samples along each side of the square of outgoing directions, at least.
constexpr int FinestSamples = 128;
// The light is judged on at most this many cells a side (about 7.6 degrees at
// the pole): the scale at which light redirected by a structure (blinds, a
// prism film) shows, and coarse enough to hold in its central cell the cell of
// a tree that holds light going straight on.
constexpr int MostCells = 15;

// The odd count of cells along each side of the square on which the light is
// judged: MostCells, fewer where the data resolve less (a cell at least as wide
// as the data's narrowest feature, which spans about 2w radians for a cell of
// width w of the square). An odd count puts the axes through the middle of a
// row and a column of cells, so that each mirror takes cells onto cells and
// light the data hold in one cell beside an axis (the light going straight on
// at normal incidence, in the cell on one side of the pole) stays in its cell.
int JudgedCells(double featureWidthDegrees) {
  const double featureWidth = featureWidthDegrees * Pi / 180.0;
  int cells = featureWidth > 0.0 ? static_cast<int>(std::min<double>(MostCells, 1.0 / featureWidth))
                                 : MostCells;
  cells = std::max(cells, 1);
  return cells % 2 == 1 ? cells : cells - 1;
}

// The outgoing directions at the centres of a fine grid of samples that `cells`
// cells of the square divide evenly, each with its cell: the samples hold equal
// projected solid angle. Their count a side is odd, so that no sample lies on
// a bound between a tree's cells (a dyadic fraction of the square) except on
// the axes themselves, where the cells either side meet and the mirror image
// would take the other side's; those are left out.
struct OutgoingSamples {
  std::vector<Direction> directions;
  std::vector<int> cellOf;
};

OutgoingSamples OutgoingGrid(int cells) {
  int perCell = (FinestSamples + cells - 1) / cells;
  if (perCell % 2 == 0) ++perCell;
  const int samples = cells * perCell;
  const int axis = samples / 2;
  OutgoingSamples grid;
  for (int i = 0; i < samples; ++i)
    for (int j = 0; j < samples; ++j) {
      if (i == axis || j == axis) continue;
      const DiskPoint p = DiskOfSquare({(i + 0.5) / samples, (j + 0.5) / samples});
      grid.directions.push_back(
          {p.x, p.y, std::sqrt(std::max(0.0, 1.0 - p.x * p.x - p.y * p.y))});
      grid.cellOf.push_back((i / perCell) * cells + j / perCell);
    }
  return grid;
}

using Mirror = std::function<Direction(const Direction&)>;

// Half the L1 distance between f(o) and g(o) summed over the cells, each
// normalised to sum 1; 1 when one has light and the other none, 0 when neither has.
double TotalVariation(const OutgoingSamples& grid, int cells,
                      const std::function<double(const Direction&)>& f,
                      const std::function<double(const Direction&)>& g) {
  std::vector<double> p(static_cast<std::size_t>(cells) * cells, 0.0);
  std::vector<double> q(p.size(), 0.0);
  double sumP = 0.0;
  double sumQ = 0.0;
  for (std::size_t k = 0; k < grid.directions.size(); ++k) {
    const double a = f(grid.directions[k]);
    const double b = g(grid.directions[k]);
    p[grid.cellOf[k]] += a;
    q[grid.cellOf[k]] += b;
    sumP += a;
    sumQ += b;
  }
  if (sumP <= 0.0 && sumQ <= 0.0) return 0.0;
  if (sumP <= 0.0 || sumQ <= 0.0) return 1.0;
  double distance = 0.0;
  for (std::size_t k = 0; k < p.size(); ++k) distance += std::fabs(p[k] / sumP - q[k] / sumQ);
  return 0.5 * distance;
}

}  // namespace

Asymmetry MeasureAsymmetry(const BsdfFunction& bsdf, const std::vector<Direction>& incidences) {
  const std::pair<const char*, Mirror> mirrors[] = {{"the x axis", MirroredInY},
                                                    {"the y axis", MirroredInX}};
  const int cells = JudgedCells(bsdf.FeatureWidth());
  const OutgoingSamples grid = OutgoingGrid(cells);
  Asymmetry largest;
  for (std::size_t i = 0; i < incidences.size(); ++i) {
    const Direction& in = incidences[i];
    for (const auto& [name, mirror] : mirrors) {
      const double distance =
          TotalVariation(grid, cells, [&](const Direction& o) { return bsdf.Value(in, o); },
                         [&, m = mirror](const Direction& o) { return bsdf.Value(m(in), m(o)); });
      if (largest.incidence < 0 || distance > largest.distance)
        largest = {distance, static_cast<int>(i), name};
    }
  }
  return largest;
}

double DistributionDistance(const BsdfFunction& a, const BsdfFunction& b, const Direction& in) {
  const int cells = JudgedCells(std::max(a.FeatureWidth(), b.FeatureWidth()));
  return TotalVariation(OutgoingGrid(cells), cells, [&](const Direction& o) { return a.Value(in, o); },
                        [&](const Direction& o) { return b.Value(in, o); });
}

}  // namespace korvalin::bsdfxml
