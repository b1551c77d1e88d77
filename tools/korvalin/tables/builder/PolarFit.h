// Polar entries chosen for the distribution of G the library draws from them,
// not as the exact quantiles at j/100: between entries the library spreads
// each percentile evenly in G, and below P[1] over the cap's solid angle, so
// where the density of G falls steeply (the tail above all) the exact
// quantiles spread the last percentile far beyond where the model's light
// goes. The chosen entries minimise the 1-Wasserstein distance
// W1 = integral of |F_tables(G) - F_model(G)| dG: the mean angle by which the
// drawn light must be moved to match the model.
#pragma once

#include "korvalin/tables/builder/CumulativeCurve.h"
#include "tables/ScatterTable.h"

namespace korvalin::tables {

// The probability that the library draws a polar angle below G from entries
// P, taking u2 as continuous: 0.01 sin^2(G/2) / sin^2(P[1]/2) over the cap,
// then linear between the entries, each a hundredth apart.
double DrawnPolarCumulative(const double (&quantiles)[PolarQuantileCount], double polar);

// W1 of G, in degrees, between entries P and a target density of G whose
// integral ends at 1 (a normalised curve).
double PolarWasserstein(const double (&quantiles)[PolarQuantileCount],
                        const CumulativeCurve& target);

// Moves the entries P[1..100], starting from the exact quantiles, one at a
// time between its neighbours (P[100] at most to `largest` and the target's
// last knot), until W1 against the normalised target stops falling. W1 is
// convex in the entries, so this finds its least value.
void FitPolarEntries(const CumulativeCurve& target, double largest,
                     double (&quantiles)[PolarQuantileCount]);

}  // namespace korvalin::tables
