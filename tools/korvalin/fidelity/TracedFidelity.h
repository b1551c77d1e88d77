// The fidelity figures of traced rays against a target, beside the level
// that sampling alone gives them at the number of rays: what a trace can say
// of the library, its tables and the format together, end to end.
#pragma once

#include <cstdint>
#include <vector>

#include "korvalin/expected/ExpectedScatter.h"
#include "korvalin/fidelity/FidelityFigures.h"
#include "korvalin/fidelity/TargetScatter.h"

namespace korvalin::fidelity {

// What `rays` rays drawn from the target itself would show of each figure,
// on average: the level below which a traced figure says nothing.
struct SamplingNoise {
  double totalVariation;  // the mean TV of the rays' cells from their own distribution
  double strayLight;      // the mean stray light of the rays from their own distribution
  double polarKs;         // the mean KS of the rays' G from their own distribution
  double polarW1;         // the mean W1, degrees
  // Bounds on the standard deviation of the rays' TV and stray light about
  // those means (cells counted as independent: sum of p (1 - p) / N).
  double totalVariationSpread;
  double strayLightSpread;
};

struct TracedFidelity {
  double rays;  // scattered rays counted
  FidelityFigures figures;
  SamplingNoise noise;
};

// The target at an incidence: the targets of its grid nodes mixed with the
// weights the library draws them with (nodes beyond the grid left out),
// normalised. Empty cells when no node is on the grid.
TargetScatter TargetAtIncidence(const tables::ScatterModel& model,
                                const std::vector<trace::NodeWeight>& nodes, int workers);

// The figures of traced rays, counted by projected cell and in fine bins of G
// (trace::FinePolarWidth), against a normalised target.
TracedFidelity FidelityOfTracedRays(const ProjectedCells& counts,
                                    const std::vector<double>& finePolar,
                                    const TargetScatter& target);

// The sampling noise of each figure for `rays` rays from the target.
SamplingNoise NoiseAt(double rays, const TargetScatter& target);

// The most that sampling alone adds to a figure of mean `mean` and spread at
// most `spread`, but for a share `significance` of traces (Cantelli's bound,
// which holds for any law of the figure).
double SamplingAllowance(double mean, double spread, double significance);

// What a traced figure says of the exact one, at the significance: a figure
// (TV, stray light) of rays against the target exceeds the exact figure by at
// most the figure of the rays against their own law (the triangle
// inequality), so the exact figure is at least the traced one less the
// sampling allowance; 0 when that is negative.
double ExactAtLeast(double traced, double mean, double spread, double significance);

}  // namespace korvalin::fidelity
