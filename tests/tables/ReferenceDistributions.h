// Distributions computed here, independently of the tool: cumulative
// integrals by Simpson's rule on a fine grid, inverted by bisection.
#pragma once

#include <functional>
#include <vector>

namespace korvalin::testing {

// The cumulative integral of f from `from` to each of n + 1 evenly spaced
// points up to `to` (n even), by Simpson's rule on each pair of steps and the
// trapezoid rule at odd points.
std::vector<double> CumulativeIntegral(const std::function<double(double)>& f, double from,
                                       double to, int n);

// The point where a cumulative integral sampled at evenly spaced points
// reaches `mass`, linear between the points.
double InverseOfCumulative(const std::vector<double>& cumulative, double from, double to,
                           double mass);

// Polar quantiles j/100, j = 1 to 99, of a polar density per unit angle
// (I(G) sin G), truncated at 86 degrees and renormalised.
std::vector<double> ReferencePolarQuantiles(const std::function<double(double)>& density);

// The fraction of a polar density's integral over [0, 180] that lies beyond 86 degrees.
double ReferenceCutFraction(const std::function<double(double)>& density);

}  // namespace korvalin::testing
