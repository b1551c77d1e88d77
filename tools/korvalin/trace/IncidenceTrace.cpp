#include "korvalin/trace/IncidenceTrace.h"

#include "korvalin/trace/GoodnessOfFit.h"

namespace korvalin::trace {
namespace {

bool SameDirection(const Direction& d, const Direction& e) {
  return d.l == e.l && d.m == e.m && d.n == e.n;
}

// Both refused, or both scattered into exactly the same direction.
bool SameOutcome(const std::optional<Direction>& d, const std::optional<Direction>& e) {
  return d.has_value() == e.has_value() && (!d || SameDirection(*d, *e));
}

bool SameOutcomes(const TracedRays& x, const TracedRays& y) {
  for (std::size_t i = 0; i < x.outcomes.size(); ++i)
    if (!SameOutcome(x.outcomes[i], y.outcomes[i])) return false;
  return true;
}

double RaysPerSecond(const TracedRays& traced) {
  return static_cast<double>(traced.outcomes.size()) / traced.seconds;
}

// A progress callback for one of `passes` passes of equal length.
ProgressCallback PassProgress(const ProgressCallback& progress, int pass, int passes) {
  if (!progress) return nullptr;
  return [progress, pass, passes](std::uint64_t done, std::uint64_t total) {
    progress(pass * total + done, passes * total);
  };
}

}  // namespace

IncidenceResult TraceIncidence(const TraceSettings& settings, const std::vector<ScatterTable>& tables,
                               const Incidence& incidence, std::uint64_t firstRay,
                               const ProgressCallback& progress) {
  const Direction incident = DirectionFromAngles(incidence.theta, incidence.phi);
  TraceRequest request{settings.scatter, settings.surface, incident,      firstRay,
                       settings.rays,    settings.seed,    settings.threads};
  const int passes = settings.threads > 1 ? 2 : 1;
  const TracedRays traced = TraceRays(request, PassProgress(progress, 0, passes));
  TraceSpeed speed{settings.threads, RaysPerSecond(traced), RaysPerSecond(traced), true};
  if (passes > 1) {
    request.threads = 1;
    const TracedRays oneThread = TraceRays(request, PassProgress(progress, 1, passes));
    speed.oneThreadRaysPerSecond = RaysPerSecond(oneThread);
    speed.threadsAgree = SameOutcomes(traced, oneThread);
  }

  const ExpectedScatter expected = ExpectedScatterAt(tables, incident, settings.surface.normal);
  const std::vector<FrameAngles> angles = ScatteredAngles(traced.outcomes, MakeRayFrame(incident));
  return IncidenceResult{incidence,
                         settings.rays,
                         angles.size(),
                         RefusedFraction(traced.outcomes),
                         expected.nodes,
                         expected.refusedFraction,
                         traced.transmission,
                         SummariseAngles(angles),
                         SummariseGrid(expected.scattered),
                         TestGoodnessOfFit(angles, expected.scattered),
                         speed,
                         CountByDirectionCosines(traced.outcomes),
                         CountByPolarCell(angles),
                         PolarMarginal(expected.scattered)};
}

}  // namespace korvalin::trace
