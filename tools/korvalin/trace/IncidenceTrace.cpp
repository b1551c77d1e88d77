/*
 * Runs one incidence. TraceRays covers all threads, and when there is more than one thread, a
 * one-thread pass retraces the first checked rays to compare digests. Next, the expected
 * distribution is derived from the tables, and the traced rays are optionally measured against a
 * target model. Everything is packed into an IncidenceResult with the goodness-of-fit test, and
 * VerdictOf ranks it. Progress from both passes is reported on one scale of rays.
 */
#include "korvalin/trace/IncidenceTrace.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "korvalin/trace/GoodnessOfFit.h"

namespace korvalin::trace {
namespace {

// A progress callback for a pass covering rays [before, before + its total) of `all`.
ProgressCallback PassProgress(const ProgressCallback& progress, std::uint64_t before,
                              std::uint64_t all) {
  // A null callback stays null, so the pass reports nothing.
  if (!progress) return nullptr;
  // With 1000 rays and 200 checked, the total is 1200; the one-thread pass has before = 1000, so
  // its 50th ray reports 1050 of 1200.
  return
      [progress, before, all](std::uint64_t done, std::uint64_t) { progress(before + done, all); };
}

// The expected distribution, and the seconds it took.
std::pair<ExpectedScatter, double> TimedExpectedScatter(const std::vector<ScatterTable>& tables,
                                                        const Direction& incident,
                                                        const Direction& normal) {
  // The steady clock is used so that wall-clock changes cannot skew the measured seconds.
  const auto start = std::chrono::steady_clock::now();
  ExpectedScatter expected = ExpectedScatterAt(tables, incident, normal);
  return {std::move(expected),
          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
}

// The probability a cumulative curve of G puts in each polar cell, normalised.
std::vector<double> PolarCellsOf(const tables::CumulativeCurve& curve) {
  std::vector<double> cells(PolarCellCount, 0.0);
  const double total = tables::TotalOfCurve(curve);
  // A zero or NaN total leaves every cell at zero instead of dividing by it.
  if (!(total > 0.0)) return cells;
  // Each cell takes the rise of the curve between its lower edge and the next cell's lower edge.
  for (int p = 0; p < PolarCellCount; ++p)
    cells[p] = (tables::CumulativeAt(curve, PolarCellStart(p + 1)) -
                tables::CumulativeAt(curve, PolarCellStart(p))) /
               total;
  return cells;
}

}  // namespace

IncidenceResult TraceIncidence(const TraceSettings& settings,
                               const std::vector<ScatterTable>& tables, const Incidence& incidence,
                               std::uint64_t firstRay, const ProgressCallback& progress) {
  const Direction incident = DirectionFromAngles(incidence.theta, incidence.phi);
  // Rays are checked only when more than one thread ran, and never more than were traced: 4
  // threads, 1000 rays and 5000 checkedRays give 1000.
  const std::uint64_t checked =
      settings.threads > 1 ? std::min(settings.checkedRays, settings.rays) : 0;
  const std::uint64_t allPasses = settings.rays + checked;
  TraceRequest request{settings.scatter, settings.surface, incident,
                       firstRay,         settings.rays,    settings.seed,
                       settings.threads, checked,          settings.against != nullptr};
  const TracedRays traced = TraceRays(request, PassProgress(progress, 0, allPasses));
  TraceSpeed speed{settings.threads, settings.rays, traced.seconds, checked, 0.0, true};
  if (checked > 0) {
    // The request keeps its firstRay and seed, so the one-thread pass redraws the same first rays.
    // byProjectedCell is cleared because only this pass's seconds and digest are read.
    request.threads = 1;
    request.rays = checked;
    request.byProjectedCell = false;
    const TracedRays oneThread =
        TraceRays(request, PassProgress(progress, settings.rays, allPasses));
    speed.oneThreadSeconds = oneThread.seconds;
    // The one-thread digest is compared with the main pass's digest over the same checked rays.
    speed.threadsAgree = oneThread.tally.digest == traced.tally.checkedDigest;
  }

  const auto [expected, expectedSeconds] =
      TimedExpectedScatter(tables, incident, settings.surface.normal);
  const ScatterTally& tally = traced.tally;
  std::optional<fidelity::TracedFidelity> againstTarget;
  std::vector<double> targetPolar;
  // Rays that all fell beyond the grid scattered nothing to measure, and no
  // node's target weighs in.
  if (settings.against && tally.scattered > 0) {
    const fidelity::TargetScatter target =
        fidelity::TargetAtIncidence(*settings.against, expected.nodes, settings.threads);
    againstTarget =
        fidelity::FidelityOfTracedRays(tally.projected, tally.moments.finePolar, target);
    targetPolar = PolarCellsOf(target.polar);
  }
  return IncidenceResult{incidence,
                         tally.rays,
                         tally.scattered,
                         RefusedFraction(tally),
                         expected.nodes,
                         expected.refusedFraction,
                         tally.transmission,
                         Summarise(tally.moments),
                         Summarise(expected.moments),
                         TestGoodnessOfFit(tally.directions, expected.scattered,
                                           {static_cast<double>(tally.rays - tally.scattered),
                                            expected.refusedFraction}),
                         settings.significance,
                         speed,
                         expectedSeconds,
                         tally.cosines,
                         PolarMarginal(tally.directions),
                         PolarMarginal(expected.scattered),
                         targetPolar,
                         againstTarget};
}

// Node weights on the grid of 0.6 and beyond it of 0.4 give a share of 0.4.
double BeyondGridShare(const std::vector<NodeWeight>& nodes) {
  double share = 0.0;
  for (const NodeWeight& node : nodes)
    if (node.tableNumber > MaxTableNumber) share += node.weight;
  return share;
}

bool IncidenceSound(const IncidenceResult& result) {
  // FitAccepted also holds when the p-value is NaN, so an untested incidence is still sound.
  return FitAccepted(result.fit, result.significance) && result.speed.threadsAgree;
}

IncidenceVerdict VerdictOf(const IncidenceResult& result) {
  // Failure is checked first, so a beyond-grid incidence whose fit fails is Failed. Untested is
  // reached only when every node lies on the grid and no test was made.
  if (!IncidenceSound(result)) return IncidenceVerdict::Failed;
  const auto beyondGrid = [](const NodeWeight& node) { return node.tableNumber > MaxTableNumber; };
  if (std::all_of(result.nodes.begin(), result.nodes.end(), beyondGrid))
    return IncidenceVerdict::BeyondGrid;
  if (std::any_of(result.nodes.begin(), result.nodes.end(), beyondGrid))
    return IncidenceVerdict::PartlyBeyondGrid;
  if (std::isnan(result.fit.pValue)) return IncidenceVerdict::Untested;
  return IncidenceVerdict::Passed;
}

}  // namespace korvalin::trace
