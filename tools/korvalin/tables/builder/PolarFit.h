// Polar entries chosen for the distribution of G the library draws from them,
// not as the exact quantiles at j/100: between entries the library spreads
// each percentile evenly in G, and below P[1] over the cap's solid angle, so
// where the density of G falls steeply (the tail above all) the exact
// quantiles spread the last percentile far beyond where the model's light
// goes. The chosen entries minimise one distance: the 1-Wasserstein distance
// W1 = integral of |F_tables(G) - F_model(G)| dG (the mean angle by which the
// drawn light must be moved to match the model) plus a weight in degrees
// times the light drawn beyond the model's halo edge in excess of the model's
// own there (the faint light a map on a log scale shows as a halo, which W1
// alone lets the last percentile spread to a hard edge).
#pragma once

#include <vector>

#include "korvalin/tables/builder/CumulativeCurve.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {

// The probability that the library draws a polar angle below G from entries
// P, taking u2 as continuous: 0.01 sin^2(G/2) / sin^2(P[1]/2) over the cap,
// then linear between the entries, each a hundredth apart.
double DrawnPolarCumulative(const double (&quantiles)[PolarQuantileCount], double polar);

// The halo edge of a normalised target density of G: the largest G at which a
// projected cell of the fidelity report on the ring there still holds
// HaloCellShare of the light (density times the cell's area over the ring's
// circumference), and the target's probability below it. Beyond it the
// target's light is halo.
struct HaloEdge {
  bool holds;  // false when no G reaches HaloCellShare
  double polar;
  double probability;
};
HaloEdge HaloEdgeOf(const CumulativeCurve& target);

// W1 of G, in degrees, between entries P and a target density of G whose
// integral ends at 1 (a normalised curve).
double PolarWasserstein(const double (&quantiles)[PolarQuantileCount],
                        const CumulativeCurve& target);

// The weight of the halo term, in degrees: light drawn beyond the halo edge in
// excess of the model's counts as if it were misplaced by one degree more.
// Lighter, the last percentile's flat spread still lights the halo; heavier,
// the fit trades W1 and KS for it.
constexpr double HaloLightWeight = 1.0;

// The probability the library draws beyond the halo edge less the target's
// own there (0 where it draws less): the light of the polar entries' halo.
double ExcessBeyondHaloEdge(const double (&quantiles)[PolarQuantileCount], const HaloEdge& edge);

// The distance the fit minimises: W1 plus haloWeight (degrees) times
// ExcessBeyondHaloEdge, against a normalised target.
double PolarFitDistance(const double (&quantiles)[PolarQuantileCount],
                        const CumulativeCurve& target, double haloWeight);

// A target ends abruptly when, at its last knot with light, short of the 86
// degree limit, its density is at least AbruptEndRatio of its density
// AbruptEndSpan degrees before: an edge of the target's own, as where a tophat
// or measured data stop. (Where the 86 degree limit cuts a wide spot, the
// tables end there whatever the entries, and the fit moves P[100] freely.)
constexpr double AbruptEndRatio = 0.5;
constexpr double AbruptEndSpan = 1.0;  // degrees
bool EndsAbruptly(const CumulativeCurve& target);

// Moves the entries P[1..100], starting from the exact quantiles, one at a
// time between its neighbours (P[100] at most to `largest` and the target's
// last knot), until PolarFitDistance against the normalised target stops
// falling. Where the target ends abruptly P[100] stays at its exact quantile,
// the end: pulled in, it would leave a rim of the target's light undrawn,
// which the distance of G weighs little but the map shows. With haloWeight 0 it is W1 alone, convex
// in the entries, and this finds its least value.
void FitPolarEntries(const CumulativeCurve& target, double largest, double haloWeight,
                     double (&quantiles)[PolarQuantileCount]);

// The halo of the target slice by slice of G (each `width` degrees from 0):
// the slice's share of the target's light and the share of that which lies in
// the slice's halo arcs (where a fidelity cell holds less than HaloCellShare
// of the light). Light the entries draw into a slice beyond the target's own
// is spread by the rows as the slice's light is, so that share of it is halo.
struct SliceHalo {
  double width;
  std::vector<double> targetShare;
  std::vector<double> haloShare;
};

// The light the entries draw into the slices of [low, high] beyond the
// target's own, each slice's weighed by its halo share: the halo the polar
// entries light.
double SliceHaloExcess(const double (&quantiles)[PolarQuantileCount], const SliceHalo& slices,
                       double low, double high);

// How much the entries may raise W1 and KS of G, as shares of their values
// after FitPolarEntries, to light less of the slices' halo.
constexpr double PolarFigureBudget = 0.04;

// The weights (degrees per unit of light) of SliceHaloExcess tried in turn.
constexpr double SliceHaloWeights[] = {1.0, 2.0, 3.0, 4.0, 6.0};

// The entries LowerSliceHalo moves: the last percentiles, which spread the
// tail's light over the outer slices.
constexpr int FirstEntryMovedForHalo = 90;

// From entries fitted by FitPolarEntries, refits the last ones (from
// FirstEntryMovedForHalo) with SliceHaloExcess
// added to the distance at each of SliceHaloWeights in turn, and keeps the
// last that lowers the halo with W1 and KS of G within PolarFigureBudget of
// where they started (the first that does not lower it, or exceeds the
// budget, ends the search).
void LowerSliceHalo(const CumulativeCurve& target, double largest, double haloWeight,
                    const SliceHalo& slices, double (&quantiles)[PolarQuantileCount]);

}  // namespace korvalin::tables
