#include "korvalin/tables/builder/AzimuthRows.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <optional>
#include <utility>

#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

constexpr int LastEntry = AzimuthQuantileCount - 1;

// Fractions of the ring's peak density below which a lobe-edge row reads the
// density as 0, each giving one candidate row; 0 reads only true zeros so.
constexpr double EmptyFractions[] = {3e-1, 2e-1, 1e-1, 3e-2, 1e-2, 3e-3,
                                     1e-3, 1e-4, 1e-5, 1e-6, 0.0};

// A density over a full turn on knots 0, 360/n, ... 360, the last repeating the first.
struct Ring {
  std::vector<double> knots;
  std::vector<double> density;
};

// Entry c at cumulative probability skipped + c/360 of the rest of a ring curve,
// which may start anywhere: the first `skipped` of its light (a share of one
// entry's step) is left undrawn, which moves every step along the ring.
void FillQuantiles(const CumulativeCurve& ring, AzimuthRow& row, double skipped = 0.0) {
  const double total = TotalOfCurve(ring);
  const double start = total * skipped / LastEntry;
  for (int c = 0; c <= LastEntry; ++c) {
    const double mass = c == LastEntry ? total : start + (total - start) * c / LastEntry;
    row[c] = static_cast<float>(QuantileOfCurve(ring, mass));
  }
}

// Shares of one step's light left undrawn at the start of a lobe-edge row:
// each moves the steps, the one that bridges an empty arc among them, by a
// fraction of a step, so that one of them begins and ends deeper in light.
constexpr double SkippedShares[] = {0.0, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875};

// The knots of the longest run of zero density, cyclically: its last knot,
// or -1 where no knot is zero or every knot is. Of runs equally long (the two
// empty arcs of a symmetric spot), the first from alpha = 0 or the last.
int EndOfLongestEmptyArc(const std::vector<double>& density, int turn, EmptyArcTie tie) {
  int best = -1;
  int bestLength = 0;
  for (int start = 0; start < turn; ++start) {
    // Only runs that begin after a knot with density, so each is measured once.
    if (density[start] != 0.0 || density[(start + turn - 1) % turn] == 0.0) continue;
    int length = 0;
    while (length < turn && density[(start + length) % turn] == 0.0) ++length;
    const bool longer = tie == EmptyArcTie::First ? length > bestLength : length >= bestLength;
    if (longer) bestLength = length, best = (start + length - 1) % turn;
  }
  return best;
}

// The ring with its density read as 0 below `fraction` of its peak, turned to
// start at the last knot of its longest empty arc and shifted by a turn where
// that brings the start into [-180, 180); empty when no arc is empty.
std::optional<CumulativeCurve> RingFromLobeEdge(const CumulativeCurve& ring, double fraction,
                                                EmptyArcTie tie) {
  const int turn = static_cast<int>(ring.knots.size()) - 1;
  const double peak = *std::max_element(ring.density.begin(), ring.density.end());
  std::vector<double> floored(ring.density.begin(), ring.density.end() - 1);
  for (double& d : floored)
    if (!(d > fraction * peak)) d = 0.0;
  const int edge = EndOfLongestEmptyArc(floored, turn, tie);
  if (edge < 0) return std::nullopt;
  const double shift = ring.knots[edge] >= 0.5 * FullTurn ? -FullTurn : 0.0;
  std::vector<double> knots;
  std::vector<double> density;
  for (int m = 0; m <= turn; ++m) {
    knots.push_back(ring.knots[edge] + FullTurn * m / turn + shift);
    density.push_back(floored[(edge + m) % turn]);
  }
  return CumulativeOfLinearDensity(std::move(knots), std::move(density));
}

// Quarter degrees of azimuth over a full turn: the finest arcs of the loss.
constexpr int AzimuthCells = 1440;
constexpr double AzimuthCellWidth = FullTurn / AzimuthCells;

// The probability a row draws below azimuth a (u1 taken as continuous), for
// increasing a from a running position in the row.
struct RowCumulative {
  const AzimuthRow& row;
  int c = 0;

  double At(double a) {
    if (!(a > row[0])) return 0.0;
    if (!(a < row[LastEntry])) return 1.0;
    while (c + 1 < LastEntry && !(a < row[c + 1])) ++c;
    const double low = row[c];
    const double high = row[c + 1];
    const double within = high > low ? std::clamp((a - low) / (high - low), 0.0, 1.0) : 1.0;
    return (c + within) / LastEntry;
  }
};

// The probability a row puts on each quarter degree of directions: every turn
// of the row's range adds what lands there.
std::vector<double> RowCells(const AzimuthRow& row) {
  std::vector<double> cells(AzimuthCells, 0.0);
  const double firstTurn = std::floor(row[0] / FullTurn);
  const double lastTurn = std::floor(row[LastEntry] / FullTurn);
  for (double turn = firstTurn; turn <= lastTurn; turn += 1.0) {
    RowCumulative cumulative{row};
    double below = cumulative.At(FullTurn * turn);
    for (int q = 0; q < AzimuthCells; ++q) {
      const double above = cumulative.At(FullTurn * turn + (q + 1) * AzimuthCellWidth);
      cells[q] += above - below;
      below = above;
    }
  }
  return cells;
}

// Quarter-degree cells per arc at polar angle G: the arc a projected cell
// spans there, as a divisor of the turn's cells.
int CellsPerArc(double polar) {
  const double arc = ProjectedCellWidth / std::max(polar, ProjectedCellWidth) * InverseDeg;
  int cells = std::max(1, static_cast<int>(arc / AzimuthCellWidth));
  while (AzimuthCells % cells != 0) --cells;
  return cells;
}

// The light drawn into slice s as a share of the ring's: as the polar entries
// draw it where that is known, else the slice's own.
double DrawnShareOf(const RingSlicing& slices, std::size_t s) {
  if (s < slices.drawnShares.size()) return slices.drawnShares[s];
  double own = 0.0;
  for (const double cell : slices.azimuthCells[s]) own += cell;
  return own;
}

// Calls f(drawn, target) for each arc of each slice of the ring, both as shares
// of the ring's light: the row's light spread over the slice in the slice's
// share, and the slice's own, over arcs as wide as a projected cell is there.
template <typename PerArc>
void ForEachArc(const AzimuthRow& row, const RingSlicing& slices, PerArc f) {
  const std::vector<double> drawn = RowCells(row);
  for (std::size_t s = 0; s < slices.polar.size(); ++s) {
    const std::vector<double>& target = slices.azimuthCells[s];
    const double share = DrawnShareOf(slices, s);
    const int perArc = CellsPerArc(slices.polar[s]);
    for (int q = 0; q < AzimuthCells; q += perArc) {
      double drawnArc = 0.0;
      double targetArc = 0.0;
      for (int k = q; k < q + perArc; ++k) drawnArc += share * drawn[k], targetArc += target[k];
      f(drawnArc, targetArc);
    }
  }
}

}  // namespace

void FillUniformAzimuthRow(AzimuthRow& row) {
  for (int c = 0; c <= LastEntry; ++c) row[c] = static_cast<float>(c);
}

void FillQuantileAzimuthRow(const CumulativeCurve& ring, AzimuthRow& row) {
  FillQuantiles(ring, row);
}

RingSlicing SliceRing(const std::vector<double>& azimuthKnots,
                      const std::vector<std::vector<double>>& sliceDensities, double ringStart,
                      double ringShare, const std::vector<double>& drawnSlices) {
  RingSlicing slicing;
  slicing.ringShare = ringShare;
  double total = 0.0;
  for (std::size_t s = 0; s < sliceDensities.size(); ++s) {
    const CumulativeCurve slice = CumulativeOfLinearDensity(azimuthKnots, sliceDensities[s]);
    std::vector<double> cells(AzimuthCells, 0.0);
    double below = 0.0;
    for (int q = 0; q < AzimuthCells; ++q) {
      const double above = CumulativeAt(slice, (q + 1) * AzimuthCellWidth);
      cells[q] = above - below;
      below = above;
    }
    total += below;
    slicing.polar.push_back(ringStart + (s + 0.5) / sliceDensities.size());
    slicing.azimuthCells.push_back(std::move(cells));
  }
  if (total > 0.0)
    for (auto& cells : slicing.azimuthCells)
      for (double& cell : cells) cell /= total;
  if (drawnSlices.size() == slicing.azimuthCells.size() && ringShare > 0.0)
    for (const double drawn : drawnSlices) slicing.drawnShares.push_back(drawn / ringShare);
  return slicing;
}

double RowLoss(const AzimuthRow& row, const RingSlicing& slices) {
  double sum = 0.0;
  ForEachArc(row, slices, [&](double drawn, double target) { sum += std::fabs(drawn - target); });
  return 0.5 * sum;
}

double RowHaloExcess(const AzimuthRow& row, const RingSlicing& slices) {
  double sum = 0.0;
  ForEachArc(row, slices, [&](double drawn, double target) {
    if (slices.ringShare * target < HaloCellShare) sum += std::max(0.0, drawn - target);
  });
  return sum;
}

std::vector<double> SliceHaloShares(const RingSlicing& slices) {
  std::vector<double> shares;
  for (std::size_t s = 0; s < slices.polar.size(); ++s) {
    const std::vector<double>& target = slices.azimuthCells[s];
    const int perArc = CellsPerArc(slices.polar[s]);
    double own = 0.0, halo = 0.0;
    for (int q = 0; q < AzimuthCells; q += perArc) {
      double arc = 0.0;
      for (int k = q; k < q + perArc; ++k) arc += target[k];
      own += arc;
      if (slices.ringShare * arc < HaloCellShare) halo += arc;
    }
    shares.push_back(own > 0.0 ? halo / own : 0.0);
  }
  return shares;
}

double RowChoiceLoss(const AzimuthRow& row, const RingSlicing& slices, double haloWeight) {
  return RowLoss(row, slices) + haloWeight * RowHaloExcess(row, slices);
}

EmptyArcTie EmptyArcTieOfRing(int ring) {
  return ring % 2 == 0 ? EmptyArcTie::First : EmptyArcTie::Last;
}

std::vector<RowCandidate> RowCandidatesOf(const CumulativeCurve& ring, const RingSlicing& slices,
                                          EmptyArcTie tie) {
  std::vector<RowCandidate> candidates;
  AzimuthRow row;
  const auto add = [&](int fraction, double skipped) {
    double loss = 0.0, halo = 0.0;
    ForEachArc(row, slices, [&](double drawn, double target) {
      loss += 0.5 * std::fabs(drawn - target);
      if (slices.ringShare * target < HaloCellShare) halo += std::max(0.0, drawn - target);
    });
    candidates.push_back({loss, halo, fraction, skipped});
  };
  FillQuantiles(ring, row);
  add(-1, 0.0);
  for (int fraction = 0; fraction < static_cast<int>(std::size(EmptyFractions)); ++fraction) {
    const auto turned = RingFromLobeEdge(ring, EmptyFractions[fraction], tie);
    if (!turned || !(TotalOfCurve(*turned) > 0.0)) continue;
    for (const double skipped : SkippedShares) {
      FillQuantiles(*turned, row, skipped);
      add(fraction, skipped);
    }
  }
  return candidates;
}

std::size_t LeastChoiceLoss(const std::vector<RowCandidate>& candidates, double haloWeight) {
  std::size_t least = 0;
  for (std::size_t k = 1; k < candidates.size(); ++k)
    if (candidates[k].loss + haloWeight * candidates[k].halo <
        candidates[least].loss + haloWeight * candidates[least].halo)
      least = k;
  return least;
}

void FillRowCandidate(const CumulativeCurve& ring, EmptyArcTie tie, const RowCandidate& candidate,
                      AzimuthRow& row) {
  if (candidate.emptyFraction < 0) return FillQuantiles(ring, row);
  FillQuantiles(*RingFromLobeEdge(ring, EmptyFractions[candidate.emptyFraction], tie), row,
                candidate.skipped);
}

void FillLeastLossAzimuthRow(const CumulativeCurve& ring, const RingSlicing& slices,
                             EmptyArcTie tie, double haloWeight, AzimuthRow& row) {
  const auto candidates = RowCandidatesOf(ring, slices, tie);
  FillRowCandidate(ring, tie, candidates[LeastChoiceLoss(candidates, haloWeight)], row);
}

double TableHaloWeight(const std::vector<std::vector<RowCandidate>>& rings,
                       const std::vector<double>& ringShares, double baseWeight) {
  // The rows' loss and halo light over the table, as shares of the whole, at one weight.
  const auto figuresAt = [&](double weight) {
    double loss = 0.0, halo = 0.0;
    for (std::size_t i = 0; i < rings.size(); ++i) {
      if (rings[i].empty()) continue;
      const RowCandidate& chosen = rings[i][LeastChoiceLoss(rings[i], weight)];
      loss += ringShares[i] * chosen.loss;
      halo += ringShares[i] * chosen.halo;
    }
    return std::pair{loss, halo};
  };
  const auto [baseLoss, baseHalo] = figuresAt(baseWeight);
  double best = baseWeight;
  double leastHalo = baseHalo;
  for (const double factor : HaloWeightFactors) {
    const auto [loss, halo] = figuresAt(baseWeight * factor);
    if (loss <= (1.0 + RowLossBudget) * baseLoss && halo < leastHalo)
      best = baseWeight * factor, leastHalo = halo;
  }
  return best;
}

}  // namespace korvalin::tables
