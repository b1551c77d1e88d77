#include "korvalin/export/KlemsExport.h"

#include <cmath>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "common/ForEachOnThreads.h"
#include "common/RayFrame.h"
#include "korvalin/expected/ExpectedScatter.h"
#include "sampling/SampleScatterDirection.h"

namespace korvalin::exporting {
namespace {

using bsdfxml::KlemsBasis;

// The largest incidence the grid serves whole: its last polar node.
constexpr double LastNodeTheta = 20.0;

// The deviate of the j-th value taken with stride s: (s/2 + j s) / 32767.
double StridedDeviate(int j, int stride) {
  return (stride / 2 + j * stride) / static_cast<double>(RandomMax);
}

int StridedCount(int stride) { return (RandomMax - stride / 2) / stride + 1; }

// The shares of the draws of one table at an incidence: its draws that leave
// on the normal's side, binned by patch, as shares of all those that do.
std::vector<double> TableShares(const ScatterTable& table, const RayFrame& frame,
                                const KlemsBasis& basis) {
  const int patches = PatchCount(basis);
  std::vector<double> shares(patches, 0.0);
  const double capSine = CapSineOf(table);
  const int polarCount = StridedCount(PolarDeviateStride);
  const int azimuthCount = StridedCount(AzimuthDeviateStride);
  // The sines and cosines of each row's azimuths, computed once per row used.
  std::vector<std::vector<double>> rowCos(AzimuthRowCount);
  std::vector<std::vector<double>> rowSin(AzimuthRowCount);
  double accepted = 0.0;
  for (int j2 = 0; j2 < polarCount; ++j2) {
    const double polar = PolarAngleAt(100.0 * StridedDeviate(j2, PolarDeviateStride),
                                      table.PolarQuantiles, capSine);
    // A polar angle without a row starts a new run: it is never drawn in the end.
    if (!(polar >= 0.0 && polar < PolarAngleLimit)) continue;
    const int row = static_cast<int>(std::floor(polar));
    if (rowCos[row].empty()) {
      for (int j1 = 0; j1 < azimuthCount; ++j1) {
        const double azimuth =
            AzimuthAt(360.0 * StridedDeviate(j1, AzimuthDeviateStride), table.AzimuthQuantiles[row]);
        rowCos[row].push_back(std::cos(azimuth * Deg));
        rowSin[row].push_back(std::sin(azimuth * Deg));
      }
    }
    const double sinPolar = std::sin(polar * Deg);
    const double cosPolar = std::cos(polar * Deg);
    for (int j1 = 0; j1 < azimuthCount; ++j1) {
      const Direction d =
          DirectionInFrame(frame, FrameSines{sinPolar, cosPolar, rowSin[row][j1], rowCos[row][j1]});
      // The library redraws a direction that leaves below the surface.
      if (d.n < 0.0) continue;
      shares[PatchOfDirection(basis, d)] += 1.0;
      accepted += 1.0;
    }
  }
  if (accepted > 0.0)
    for (double& share : shares) share /= accepted;
  return shares;
}

// The travelling direction at polar angle theta and azimuth phi, degrees.
Direction TravelDirection(double theta, double phi) { return DirectionFromAngles(theta, phi); }

double AzimuthOfDirection(const Direction& d) { return std::atan2(d.m, d.l) * InverseDeg; }

double PolarOfDirection(const Direction& d) {
  return std::atan2(std::hypot(d.l, d.m), d.n) * InverseDeg;
}

}  // namespace

std::vector<double> PatchShares(const std::vector<ScatterTable>& tables, const Direction& incident,
                                const KlemsBasis& basis) {
  std::vector<double> shares(PatchCount(basis), 0.0);
  const RayFrame frame = MakeRayFrame(incident);
  for (const trace::NodeWeight& node : trace::NodeWeights(incident)) {
    if (node.tableNumber > MaxTableNumber) continue;  // refused: no light leaves
    const std::vector<double> table =
        TableShares(tables[TableRowOfNumber(node.tableNumber)], frame, basis);
    for (std::size_t o = 0; o < shares.size(); ++o) shares[o] += node.weight * table[o];
  }
  return shares;
}

KlemsExport ExportKlems(const std::vector<ScatterTable>& tables, double transmission,
                        BeyondGrid beyond, int workers) {
  const KlemsBasis& basis = bsdfxml::KlemsFullBasis();
  const int n = PatchCount(basis);
  KlemsExport exported{{basis, std::vector<double>(static_cast<std::size_t>(n) * n, 0.0)}, {}};
  int firstBeyond = n;
  for (int i = 0; i < n; ++i)
    if (PolarOfDirection(PatchCentreDirection(basis, i)) >= LastNodeTheta + 5.0) {
      firstBeyond = i;
      break;
    }
  ForEachOnThreads(static_cast<std::size_t>(n), workers, [&](int, std::size_t column) {
    const int i = static_cast<int>(column);
    Direction incident = PatchCentreDirection(basis, i);
    if (i >= firstBeyond) {
      if (beyond == BeyondGrid::Refused) return;
      incident = TravelDirection(LastNodeTheta, AzimuthOfDirection(incident));
    }
    const std::vector<double> shares = PatchShares(tables, incident, basis);
    for (int o = 0; o < n; ++o)
      exported.matrix.values[static_cast<std::size_t>(o) * n + i] =
          transmission * shares[o] /
          bsdfxml::PatchProjectedSolidAngle(basis.bands[bsdfxml::BandOfPatch(basis, o)]);
  });
  exported.comments.push_back(fmt::format(
      "Written by korvalin. Column i holds B[o][i] = T P(o|i) / Lambda_o with T = {}, P(o|i) "
      "the share of the library's draws at the centre of incidence patch i that leave in patch o, "
      "from the tables with the library's own draw of G and alpha over one polar deviate in {} "
      "and one azimuth deviate in {}",
      transmission, PolarDeviateStride, AzimuthDeviateStride));
  exported.comments.push_back(
      beyond == BeyondGrid::Refused
          ? fmt::format("Incidence patches {} to {} (25 degrees and more) lie beyond the table "
                        "grid, where the library refuses the ray: their columns hold 0",
                        firstBeyond + 1, n)
          : fmt::format("Incidence patches {} to {} (25 degrees and more) lie beyond the table "
                        "grid, where the library refuses the ray; extended: their columns hold the "
                        "draws at 20 degrees and the patch's azimuth",
                        firstBeyond + 1, n));
  return exported;
}

}  // namespace korvalin::exporting
