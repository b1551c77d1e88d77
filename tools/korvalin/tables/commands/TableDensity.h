// The distribution a table describes, as the sampler draws from it: the
// probability per solid angle of each scattered direction in the ray frame.
#pragma once

#include "tables/ScatterTable.h"

namespace korvalin::tables {

// The probability per steradian of the direction at polar angle G and azimuth
// alpha (degrees): the density of G (per radian) times the density of alpha
// (per radian) in the row of G's whole degree, over sin G. Below the first
// percentile G is spread uniformly over the cap's solid angle, as the sampler
// spreads it. Zero where the table puts nothing.
double DensityPerSolidAngle(const ScatterTable& table, double polar, double azimuth);

}  // namespace korvalin::tables
