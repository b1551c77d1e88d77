// The library the host loads, called as the host calls it from the caller's
// threads; the exact distribution a sound library draws; and the trace that
// compares the two.
#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

#include "ApiCall.h"
#include "ScatterLibrary.h"
#include "SetHandle.h"
#include "common/ForEachOnThreads.h"
#include "common/HostCall.h"
#include "common/RayFrame.h"
#include "korvalin/expected/ExpectedScatter.h"
#include "korvalin/trace/GoodnessOfFit.h"
#include "korvalin/trace/IncidenceTrace.h"
#include "korvalin/trace/TraceVerdict.h"
#include "korvalin/trace/TraceJson.h"
#include "korvalin/trace/TraceReport.h"
#include "ModelOptions.h"

namespace korvalin::api {
namespace {

// Calls a thread makes at a time: enough that sharing out work costs nothing
// beside them, few enough that the threads finish together.
constexpr std::uint64_t ChunkCalls = 1024;

// Rays of each incidence a trace repeats on one thread, as `korvalin trace` does by default.
constexpr std::uint64_t CheckedRaysOfTrace = 10000000;

// The transmission a sampling call passes: the host's user parameter 1.
constexpr double SampledTransmission = 1.0;

// Sampling and tracing both use a surface whose normal is +z, as the trace header's "+z" says.
const Direction UpNormal{0.0, 0.0, 1.0};

// The library at `path`, closed when the holder goes.
struct LoadedLibrary {
  ScatterLibrary library;
  // If the library cannot be opened, throws KORVALIN_ERROR_INPUT with the opener's message. The
  // constructor then has not finished, so the destructor does not close anything.
  explicit LoadedLibrary(const std::string& path) {
    auto opened = OpenScatterLibrary(path);
    if (const auto* message = std::get_if<std::string>(&opened))
      throw ApiFailure{KORVALIN_ERROR_INPUT, *message};
    library = std::get<ScatterLibrary>(opened);
  }
  ~LoadedLibrary() { CloseScatterLibrary(library); }
  // Copying is removed, so one library is closed by one holder.
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
};

// One call per index from `first` to `last`, each direction written to its
// place in `directions` and whether the call scattered to `scattered`.
void CallRange(UserScatterDefinitionFunction scatter, const Direction& incident,
               std::uint64_t seed, std::uint64_t first, std::uint64_t last, double* data,
               double* directions, unsigned char* scattered) {
  for (std::uint64_t i = first; i < last; ++i) {
    // Each ray's seed comes from its own index i, not from the chunk or the worker that runs it.
    trace::SetRay(data, incident, trace::RaySeed(seed, i));
    // A refused call leaves its three slots in `directions` unwritten; CloseUpRefused removes
    // those gaps afterwards.
    scattered[i] = scatter(data) == ResultSuccess;
    if (!scattered[i]) continue;
    const Direction d = ReadScatteredDirection(data);
    directions[3 * i] = d.l;
    directions[3 * i + 1] = d.m;
    directions[3 * i + 2] = d.n;
  }
}

// Moves the directions of the calls that scattered to the front, in order; their count.
std::uint64_t CloseUpRefused(double* directions, const unsigned char* scattered, std::uint64_t n) {
  // Stable compaction, run after all threads end. With scattered = 1,0,1, the third direction
  // moves to slots 3 to 5 and the result is 2.
  std::uint64_t kept = 0;
  for (std::uint64_t i = 0; i < n; ++i) {
    if (!scattered[i]) continue;
    if (kept != i) std::copy(directions + 3 * i, directions + 3 * i + 3, directions + 3 * kept);
    ++kept;
  }
  return kept;
}

}  // namespace
}  // namespace korvalin::api

using namespace korvalin;
using namespace korvalin::api;

extern "C" {

// directions must hold 3*n doubles. On return, the first 3 * *scattered of them are the scattered
// directions, in call order.
korvalin_status korvalin_set_sample(const korvalin_set* set, const char* library, double theta_in,
                                    double phi_in, uint64_t n, uint64_t seed, int threads,
                                    double* directions, uint64_t* scattered) {
  return Guarded([&] {
    const korvalin_set& open = OpenSet(set);
    const std::string path = RequiredText(library, "library");
    const Direction incident = DirectionFromAngles(FiniteAngle(theta_in, "theta_in"),
                                                   FiniteAngle(phi_in, "phi_in"));
    const int workers = ThreadsOf(threads);
    Required(scattered, "scattered");
    // With n = 0 no call is made, so directions may be NULL; *scattered is then 0.
    if (n > 0) Required(directions, "directions");
    const LoadedLibrary loaded(path);
    const auto scatter = loaded.library.scatter;
    // One flag per call index. Every thread writes only to the indices of its own chunks.
    std::vector<unsigned char> outcome(n);
    const trace::SurfaceSettings surface{open.folder, SampledTransmission, UpNormal};
    // Ceiling division: n = 2500 gives 3 chunks, of 1024, 1024 and 452 calls.
    const std::uint64_t chunks = (n + ChunkCalls - 1) / ChunkCalls;
    std::vector<std::vector<double>> arrays(workers);
    // Each worker gets its own host data array, since CallRange writes every ray into it before
    // calling the library.
    for (auto& data : arrays) data = trace::MakeHostDataArray(surface);
    // Threads are capped at the chunk count, and at least one is used. With n = 0 there are no
    // chunks, so nothing runs.
    ForEachOnThreads(chunks, std::min<std::uint64_t>(workers, std::max<std::uint64_t>(chunks, 1)),
                     [&](int worker, std::size_t chunk) {
                       const std::uint64_t first = chunk * ChunkCalls;
                       CallRange(scatter, incident, seed, first, std::min(first + ChunkCalls, n),
                                 arrays[worker].data(), directions, outcome.data());
                     });
    *scattered = CloseUpRefused(directions, outcome.data(), n);
  });
}

// azimuth receives AzimuthCellCount sums, each over every polar cell of one azimuth column.
// refused may be NULL.
korvalin_status korvalin_set_expected(const korvalin_set* set, double theta_in, double phi_in,
                                      double* polar, double* azimuth, double* refused) {
  return Guarded([&] {
    const korvalin_set& open = OpenSet(set);
    const Direction incident = DirectionFromAngles(FiniteAngle(theta_in, "theta_in"),
                                                   FiniteAngle(phi_in, "phi_in"));
    Required(polar, "polar");
    Required(azimuth, "azimuth");
    const trace::ExpectedScatter expected = trace::ExpectedScatterAt(open.tables, incident, UpNormal);
    const std::vector<double> marginal = trace::PolarMarginal(expected.scattered);
    // polar must hold as many values as PolarMarginal returns.
    std::copy(marginal.begin(), marginal.end(), polar);
    for (int q = 0; q < trace::AzimuthCellCount; ++q) {
      double sum = 0.0;
      for (int p = 0; p < trace::PolarCellCount; ++p) sum += expected.scattered.grid.at(p, q);
      azimuth[q] = sum;
    }
    if (refused) *refused = expected.refusedFraction;
  });
}

korvalin_status korvalin_set_trace(const korvalin_set* set, const char* library,
                                   const double* theta_in, const double* phi_in, size_t count,
                                   uint64_t rays, uint64_t seed, int threads, const char* against,
                                   char** json) {
  return Guarded([&] {
    const korvalin_set& open = OpenSet(set);
    const std::string path = RequiredText(library, "library");
    Required(json, "json");
    // Zero incidences and zero rays are refused before the library is loaded.
    if (count == 0) RefuseArgument("no incidence to trace");
    if (rays == 0) RefuseArgument("rays is 0");
    std::vector<trace::Incidence> incidences;
    // theta_in and phi_in are checked for NULL only inside the loop, once count is known to be
    // nonzero.
    for (size_t i = 0; i < count; ++i)
      incidences.push_back({FiniteAngle(Required(theta_in, "theta_in")[i], "theta_in"),
                            FiniteAngle(Required(phi_in, "phi_in")[i], "phi_in")});
    // NULL and an empty text both mean there is no target, and then no "target" section is
    // written.
    const std::string targetText = against ? against : "";
    std::optional<tables::BuiltModel> target;
    if (!targetText.empty()) target = ValueOrRefuse(ModelOfOptions(targetText));
    const int workers = ThreadsOf(threads);
    const LoadedLibrary loaded(path);
    const int incidenceCount = static_cast<int>(count);
    // The significance depends on the number of incidences, and every incidence is tested at this
    // one value.
    const double significance = trace::PerIncidenceSignificance(incidenceCount);
    trace::TraceSettings settings{loaded.library.scatter,
                                  target ? target->model.get() : nullptr,
                                  {open.folder, SampledTransmission, UpNormal},
                                  rays,
                                  seed,
                                  workers,
                                  CheckedRaysOfTrace,
                                  significance};
    const std::string caption =
        trace::ParameterCaption(loaded.library.paramNames, TransmissionParameterNumber);
    const trace::TraceHeader header{path,         caption, open.folder,    "+z",        SampledTransmission,
                                    rays,         seed,    incidenceCount, significance};
    std::vector<trace::IncidenceResult> results;
    for (size_t i = 0; i < count; ++i)
      results.push_back(trace::TraceIncidence(settings, open.tables, incidences[i], i * rays, {}));
    const trace::TargetLimits limits;
    const Verdict verdict = trace::TraceVerdictOf(results, limits);
    cli::Json document = trace::TraceJson(header, results, verdict);
    // The target section is added only when a target model was given.
    if (target)
      document["target"] =
          trace::TargetJson(verdict, limits, trace::TargetSummary(results, limits));
    *json = CopyForCaller(cli::JsonText(document));
  });
}

}  // extern "C"
