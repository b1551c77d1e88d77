// Whether a model describes its data to their noise, judged from the data
// alone, with no noise level given:
// - the data's own noise: the second differences of the residuals between
//   neighbouring points along each cut of the data (each polar row and each
//   azimuth column of a scan's grid, each profile curve), which take out any
//   shape smooth on the scale of the points' spacing, the model's and a misfit's
//   alike; normalised to one point's noise and summarised by their robust spread;
// - the reduced chi-square: the residuals' robust spread over that noise,
//   squared; near 1 where the model fits, above where a misfit adds to the noise;
// - the runs test: along each cut a misfit makes residuals of one sign come in
//   long runs, fewer of them than the Wald-Wolfowitz count of independent signs;
// - the cuts' centres: the median residual of each polar row and azimuth column
//   of a scan against the noise of a median, where a misfit too small to see
//   at one point but shared along a cut (a missing floor) shows.
// Both figures use robust statistics, so the outliers a robust fit discounts do
// not raise alarms. A figure fails when it departs from its value for a right
// model by more than FalseAlarmSpreads of its own sampling spread and by more than
// a material margin (for the cuts' centres, a shared misfit of a fifth of the
// noise where they lie; for the others, about half the noise).
#pragma once

#include <string>
#include <vector>

#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {

// The runs of residuals of one sign along the cuts of one direction, against
// the count expected of independent signs.
struct RunsFigures {
  std::string along;  // "polar angle", "azimuth", "the curves"
  double runs = 0.0;
  double expected = 0.0;
  double z = 0.0;  // (runs - expected) / its standard deviation
  bool fails = false;
};

// The cuts' median residuals against the noise of a median of their points:
// chi-square = sum over cuts of (median / (1.2533 noise / sqrt(m)))^2 over the
// cuts of at least a few points; a misfit shared by a cut's points stands out of
// the noise by the square root of their number. Its limit is the F distribution's
// (chi-square over the cuts, against the noise estimated from the differences),
// and the misfit it implies must be material too: 1.2533 sqrt((chi-square -
// its expectation) / points), with each median taken against the noise of its
// own cut and its neighbours, a share of one point's noise there.
struct CutCentres {
  std::string across;  // "polar rows", "azimuth columns"
  double chiSquare = 0.0;
  double cuts = 0.0;    // degrees of freedom
  double points = 0.0;  // on the cuts counted
  double misfit = 0.0;  // the medians' RMS over the points, net of noise, in the cuts' own noises
  double limit = 0.0;   // of chiSquare
  bool fails = false;
};

struct LackOfFit {
  double noise = 0.0;               // one point's noise in ln units, from neighbours along cuts
  double residualSpread = 0.0;      // robust spread of the residuals, ln units
  double reducedChiSquare = 0.0;    // (residualSpread / noise)^2
  double chiSquareLimit = 0.0;      // above which the fit fails
  std::size_t differences = 0;      // second differences the noise comes from
  bool exact = false;               // residuals at the data's rounding: nothing to judge
  bool chiSquareFails = false;
  std::vector<RunsFigures> runs;    // one per direction of cuts
  std::vector<CutCentres> centres;  // one per direction of a scan's cuts
};

// The lack-of-fit figures of a finished fit.
LackOfFit TestLackOfFit(const FitData& data, const FitOutcome& outcome);

// The report's lines on the figures, and a warning for each that fails.
std::vector<std::string> LackOfFitLines(const LackOfFit& figures);
std::vector<std::string> LackOfFitWarnings(const LackOfFit& figures);

}  // namespace korvalin::fit
