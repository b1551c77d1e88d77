// The pieces every exact enumeration of a table's draws shares: the polar
// angle of each nonzero u2, the azimuths of each row at every nonzero u1 sorted
// by where they point, the arc of azimuths that leaves on the normal's side at
// a polar angle.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/ForEachOnThreads.h"
#include "common/RayFrame.h"
#include "korvalin/expected/AngleGrid.h"
#include "tables/ScatterTable.h"

namespace korvalin::trace {

// The azimuths row h gives at every nonzero u1, as shifted azimuths (the
// trace's cell is their whole part), sorted, each with 214013 k1 mod 2^15 of
// its generator value, its cosine, sine and squared cosine.
struct RowAzimuths {
  std::vector<double> shifted;
  std::vector<std::uint32_t> multipliedFirst;
  std::vector<double> cosine;
  std::vector<double> sine;
  std::vector<double> cosSquared;
  std::array<std::size_t, AzimuthCellCount + 1> cellStart;  // first index in cell q
};

// The azimuths of one row at every nonzero u1; ties keep the order of k1.
RowAzimuths DrawRowAzimuths(const float* row);

// One nonzero u2 = second / 32767 whose G has an azimuth row.
struct PolarDraw {
  int second;
  double polar;
  int row;  // the whole degree of G
};

// The polar angle of every nonzero u2 in order; angles the library has no row
// for (negative, NaN, 86 or more) start a new run and are left out.
std::vector<PolarDraw> PolarDraws(const ScatterTable& table);

// The azimuths of every row some draw of G falls in (the others left empty),
// each sorted on its own thread.
std::vector<RowAzimuths> DrawUsedRows(const ScatterTable& table,
                                      const std::vector<PolarDraw>& draws, int workers);

// The surface in the frame: for a direction at (G, alpha),
// d . normal = cos G kN + sin G rho cos(alpha - psi), with kN = k . normal,
// and rho cos psi = -sx (a . normal), rho sin psi = sy (b . normal).
struct SurfaceInFrame {
  double kN;
  double rho;
  double psi;  // degrees
};

SurfaceInFrame SurfaceOf(const RayFrame& frame, const Direction& normal);

// Index ranges [first, last) of a row's sorted shifted azimuths whose
// directions at polar angle G leave on the normal's side: none, one or two.
struct IndexRanges {
  int count = 0;
  std::array<std::pair<std::size_t, std::size_t>, 2> ranges{};
};

IndexRanges AcceptedRanges(const SurfaceInFrame& surface, double polar,
                           const std::vector<double>& shifted);

}  // namespace korvalin::trace
