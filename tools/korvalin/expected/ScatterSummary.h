// The figures that describe a distribution of scattered directions: the polar
// angle from the ray (mean, 50th and 90th percentiles) and the azimuthal
// anisotropy, from sums that traced rays and the expected distribution both fill.
#pragma once

#include <vector>

#include "common/TurnAngles.h"

namespace korvalin::trace {

// Percentiles come from a histogram of G in bins of this width, linear within
// a bin: their error is at most one bin.
constexpr double FinePolarWidth = 0.001;  // degrees
constexpr int FinePolarCount = static_cast<int>(BackwardPolarAngle / FinePolarWidth);

// Weighted sums over directions at (G, alpha), weights being ray counts or probabilities.
struct PolarMoments {
  std::vector<double> finePolar = std::vector<double>(FinePolarCount, 0.0);  // weight per bin of G
  double polarSum = 0.0;                                                     // of weight * G
  double spreadA = 0.0;  // of weight * (sin G cos alpha)^2, along the frame's a axis
  double spreadB = 0.0;  // of weight * (sin G sin alpha)^2, along its b axis
};

struct ScatterSummary {
  double meanPolar;  // degrees
  double polar50;
  double polar90;
  // sqrt(<(sin G cos alpha)^2> / <(sin G sin alpha)^2>): the spread of the
  // directions along the frame's a axis over their spread along its b axis.
  double anisotropy;
};

// The fine bin of G in [0, 180] degrees.
int FinePolarBinOf(double polar);

// Adds `weight` directions at G whose squared components along a and b sum,
// over those directions, to `spreadA` and `spreadB`.
void AddToMoments(PolarMoments& moments, double polar, double weight, double spreadA,
                  double spreadB);

// Adds `weight` times `part` to `sum`.
void AddWeighted(PolarMoments& sum, const PolarMoments& part, double weight);

// The figures of the moments; NaN where they hold no weight.
ScatterSummary Summarise(const PolarMoments& moments);

}  // namespace korvalin::trace
