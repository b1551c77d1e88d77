#include "korvalin/fidelity/CellIntegration.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "common/ForEachOnThreads.h"

namespace korvalin::fidelity {
namespace {

// The rule on a square's corners and centre, exact to degree 3: each corner
// 1/12 of the area, the centre 2/3. Against the centre alone (degree 1) it
// sees any straight edge across the square, which always parts its corners.
constexpr double CornerWeight = 1.0 / 12.0;
constexpr double CentreWeight = 2.0 / 3.0;
// The 3-point Gauss-Legendre rule on [0, 1], exact to degree 5: its points and weights.
const double GaussOffset = 0.5 * std::sqrt(0.6);
const double GaussPoints[] = {0.5 - GaussOffset, 0.5, 0.5 + GaussOffset};
constexpr double GaussWeights[] = {5.0 / 18.0, 8.0 / 18.0, 5.0 / 18.0};

// The density at the corners of a square [x, x + w] x [y, y + w]: at[i][j] at
// (x + i w, y + j w). Every corner lies on a grid of 2^-9 degrees, exact in
// doubles, so a corner that two squares share is the same point in both.
struct Corners {
  double at[2][2];
};

// A square part [x, x + w] x [y, y + w] of a cell and its integral. At first
// the integral is the corners-and-centre rule, its error how far the centre
// alone lies from that; once refined, the 3 x 3 rule, its error how far the
// corners-and-centre rule lies from that.
struct Piece {
  double x, y, w;
  int cell;
  int splits;  // how often the cell was halved to reach this part
  bool gauss;  // refined to the 3 x 3 rule
  Corners corners;
  double centre;
  double integral;
  double error;
};

double CornerSum(const Corners& c) { return c.at[0][0] + c.at[0][1] + c.at[1][0] + c.at[1][1]; }

// The corners-and-centre rule over a square whose corners and centre are known.
Piece PieceOfPoints(double x, double y, double w, int cell, int splits, const Corners& corners,
                    double centre) {
  const double byCorners = CornerWeight * CornerSum(corners) + CentreWeight * centre;
  const double area = w * w;
  return {x,
          y,
          w,
          cell,
          splits,
          false,
          corners,
          centre,
          byCorners * area,
          std::fabs(byCorners - centre) * area};
}

// The corners-and-centre rule over a square whose corners are known.
Piece CornerPiece(const ProjectedDensity& density, double x, double y, double w, int cell,
                  int splits, const Corners& corners) {
  return PieceOfPoints(x, y, w, cell, splits, corners, density(x + 0.5 * w, y + 0.5 * w));
}

// The piece with its integral by the 3 x 3 rule, whose centre is the piece's own.
Piece GaussPiece(const ProjectedDensity& density, const Piece& piece) {
  double gauss = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const double value = i == 1 && j == 1 ? piece.centre
                                            : density(piece.x + GaussPoints[i] * piece.w,
                                                      piece.y + GaussPoints[j] * piece.w);
      gauss += GaussWeights[i] * GaussWeights[j] * value;
    }
  Piece refined = piece;
  const double area = piece.w * piece.w;
  refined.gauss = true;
  refined.integral = gauss * area;
  refined.error = std::fabs(refined.integral - piece.integral);
  return refined;
}

// The four quarters of a piece: their corners are the piece's four, its
// centre and the density at four points more. quarters[a + 2 b] lies at (x + a w/2, y + b w/2).
void SplitPiece(const ProjectedDensity& density, const Piece& piece, Piece quarters[4]) {
  const double x = piece.x;
  const double y = piece.y;
  const double w = piece.w;
  const double h = 0.5 * w;
  const Corners& c = piece.corners;
  // grid[a][b]: the density at (x + a h, y + b h).
  const double grid[3][3] = {{c.at[0][0], density(x, y + h), c.at[0][1]},
                             {density(x + h, y), piece.centre, density(x + h, y + w)},
                             {c.at[1][0], density(x + w, y + h), c.at[1][1]}};
  for (int b = 0; b < 2; ++b)
    for (int a = 0; a < 2; ++a) {
      const Corners corners{{{grid[a][b], grid[a][b + 1]}, {grid[a + 1][b], grid[a + 1][b + 1]}}};
      quarters[a + 2 * b] =
          CornerPiece(density, x + a * h, y + b * h, h, piece.cell, piece.splits + 1, corners);
    }
}

// A piece can still be made better: by the 3 x 3 rule, or split.
bool Improvable(const Piece& piece) {
  return piece.error > 0.0 && (!piece.gauss || piece.splits < MaxSplits);
}

// Octaves of error: errors in [2^k, 2^(k+1)) count in octave k.
constexpr int LowestOctave = -1100;  // below the smallest subnormal double
constexpr int OctaveCount = 2200;

// The lowest octave of error whose pieces are improved: the pieces of the
// octaves below it hold at most `allowance` together.
int LowestImprovedOctave(const std::vector<Piece>& pieces, double allowance) {
  std::vector<double> inOctave(OctaveCount, 0.0);
  for (const Piece& piece : pieces)
    if (Improvable(piece)) inOctave[std::ilogb(piece.error) - LowestOctave] += piece.error;
  double below = 0.0;
  int octave = 0;
  while (octave + 1 < OctaveCount && below + inOctave[octave] <= allowance)
    below += inOctave[octave++];
  return octave + LowestOctave;
}

// The errors of the pieces that can still be improved, added up.
double ErrorLeft(const std::vector<Piece>& pieces) {
  double left = 0.0;
  for (const Piece& piece : pieces)
    if (Improvable(piece)) left += piece.error;
  return left;
}

// Improves the pieces with the largest errors, in rounds, until the errors
// of those that can still be improved add up to `budget`. Each round
// improves every piece in the octaves of error above those that hold half
// the budget: a piece on its corners gets the 3 x 3 rule, a piece on that is
// split. A quarter takes its piece's place and the other three go to the
// end, so the order of the pieces does not depend on the workers.
void ImproveUntilWithin(const ProjectedDensity& density, double budget, int workers,
                        std::vector<Piece>& pieces) {
  while (ErrorLeft(pieces) > budget) {
    const int octave = LowestImprovedOctave(pieces, 0.5 * budget);
    std::vector<std::size_t> chosen;
    std::vector<std::size_t> appendAt;  // where a split piece's other quarters go
    std::size_t end = pieces.size();
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Piece& piece = pieces[i];
      if (!Improvable(piece) || std::ilogb(piece.error) < octave) continue;
      chosen.push_back(i);
      appendAt.push_back(end);
      if (piece.gauss) end += 3;
    }
    pieces.resize(end);
    ForEachOnThreads(chosen.size(), workers, [&](int, std::size_t k) {
      Piece& piece = pieces[chosen[k]];
      if (!piece.gauss) {
        piece = GaussPiece(density, piece);
        return;
      }
      Piece quarters[4];
      SplitPiece(density, piece, quarters);
      piece = quarters[0];
      for (int q = 1; q < 4; ++q) pieces[appendAt[k] + q - 1] = quarters[q];
    });
  }
}

// Rows of cells improved together, on one thread, with their own share of
// the error budget: their light's share of it.
constexpr int BandRows = 8;
constexpr int BandCount = (ProjectedCellsPerSide + BandRows - 1) / BandRows;

// The distance from the ray to the nearest point of column or row i's span.
double NearestOf(int index) {
  const double low = ProjectedCellStart(index);
  const double high = low + ProjectedCellWidth;
  return low > 0.0 ? low : high < 0.0 ? -high : 0.0;
}

// The distance from the ray to the farthest point of column or row i's span.
double FarthestOf(int index) {
  const double low = ProjectedCellStart(index);
  return std::max(std::fabs(low), std::fabs(low + ProjectedCellWidth));
}

// The cell reaches within 86 degrees of the ray.
bool ReachesTable(int column, int row) {
  return std::hypot(NearestOf(column), NearestOf(row)) < ProjectedExtent;
}

// The cell lies wholly within `radius` degrees of the ray.
bool LiesWithin(int column, int row, double radius) {
  return std::hypot(FarthestOf(column), FarthestOf(row)) <= radius;
}

}  // namespace

ProjectedCells IntegrateOverCells(const ProjectedDensity& density, int workers,
                                  const ProjectedCells* reuse, double reuseWithin) {
  const int side = ProjectedCellsPerSide;
  // The cells taken from `reuse`, and those estimated here (the others within
  // 86 degrees of the ray), in order, each band's apart.
  ProjectedCells cells = EmptyProjectedCells();
  std::vector<char> estimated(ProjectedCellCount, 0);
  std::vector<std::vector<int>> bandCells(BandCount);
  for (int j = 0; j < side; ++j)
    for (int i = 0; i < side; ++i) {
      const int cell = ProjectedCellOf(i, j);
      if (reuse && LiesWithin(i, j, reuseWithin)) {
        cells[cell] = (*reuse)[cell];
      } else if (ReachesTable(i, j)) {
        estimated[cell] = 1;
        bandCells[j / BandRows].push_back(cell);
      }
    }
  const auto estimatedAt = [&](int i, int j) {
    return i >= 0 && j >= 0 && i < side && j < side && estimated[ProjectedCellOf(i, j)];
  };
  // The density at the corners of the cells estimated, each point once: the
  // corner (a, b) of the grid is (ProjectedCellStart(a), ProjectedCellStart(b)).
  const int cornersPerSide = side + 1;
  std::vector<double> cornerGrid(static_cast<std::size_t>(cornersPerSide) * cornersPerSide, 0.0);
  ForEachOnThreads(cornersPerSide, workers, [&](int, std::size_t row) {
    const int b = static_cast<int>(row);
    for (int a = 0; a < cornersPerSide; ++a)
      if (estimatedAt(a - 1, b - 1) || estimatedAt(a, b - 1) || estimatedAt(a - 1, b) ||
          estimatedAt(a, b))
        cornerGrid[b * cornersPerSide + a] = density(ProjectedCellStart(a), ProjectedCellStart(b));
  });
  const auto cornersOf = [&](int i, int j) {
    const auto at = [&](int a, int b) { return cornerGrid[b * cornersPerSide + a]; };
    return Corners{{{at(i, j), at(i, j + 1)}, {at(i + 1, j), at(i + 1, j + 1)}}};
  };
  // The first estimate of every cell: its centre's density kept, its light added up per band.
  std::vector<double> centres(ProjectedCellCount, 0.0);
  std::vector<double> bandLight(BandCount, 0.0);
  const auto firstPiece = [&](int cell) {
    const int i = cell % side;
    const int j = cell / side;
    return PieceOfPoints(ProjectedCellStart(i), ProjectedCellStart(j), ProjectedCellWidth, cell, 0,
                         cornersOf(i, j), centres[cell]);
  };
  ForEachOnThreads(BandCount, workers, [&](int, std::size_t band) {
    for (const int cell : bandCells[band]) {
      const int i = cell % side;
      const int j = cell / side;
      centres[cell] = density(ProjectedCellStart(i) + 0.5 * ProjectedCellWidth,
                              ProjectedCellStart(j) + 0.5 * ProjectedCellWidth);
      bandLight[band] += firstPiece(cell).integral;
    }
  });
  // Each band improved on one thread, to its share of the budget: the pieces
  // of one band per thread are all that is held at once.
  ForEachOnThreads(BandCount, workers, [&](int, std::size_t band) {
    std::vector<Piece> pieces;
    pieces.reserve(bandCells[band].size());
    for (const int cell : bandCells[band]) pieces.push_back(firstPiece(cell));
    ImproveUntilWithin(density, ErrorBudget * bandLight[band], 1, pieces);
    for (const Piece& piece : pieces) cells[piece.cell] += piece.integral;
  });
  return cells;
}

}  // namespace korvalin::fidelity
