// The figures that judge a fit: the RMS residual in log units and as a share
// of the peak, and the total integrated scatter of data and model at each
// incidence.
#pragma once

#include <vector>

#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {

// The fitted model's intensity at a point.
double FittedIntensity(const FitOutcome& outcome, const FitPoint& point);

struct ResidualFigures {
  double rmsLog = 0.0;           // RMS of ln(model / value) over the points used
  double rmsOfPeak = 0.0;        // RMS of (value - model) over each incidence's model peak
  std::size_t downweighted = 0;  // points the loss weighs below one half
};

ResidualFigures ResidualFiguresOf(const FitOutcome& outcome);

// The total integrated scatter of one incidence, the integral of the
// intensity over solid angle: the data's and the model's over the scan's cells,
// and the model's over the whole sphere.
struct IncidenceScatter {
  double data = 0.0;
  double modelOnScan = 0.0;
  double modelWhole = 0.0;
};

// For each incidence of the data; nothing for profiles, whose cuts span no solid angle.
std::vector<IncidenceScatter> IntegratedScatter(const FitData& data, const FitOutcome& outcome);

}  // namespace korvalin::fit
