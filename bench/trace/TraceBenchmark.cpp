// Rays per second through the trace's ray loop (its data arrays, seeds and
// per-thread tallies) beside the library alone, called directly in a loop, on the
// default table set: an elliptical Gaussian 20 by 5 degrees.
#include <benchmark/benchmark.h>

#include <stdexcept>

#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "storage/TableSetFiles.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "common/HostCall.h"
#include "korvalin/trace/TraceRun.h"

namespace korvalin::trace {
namespace {

constexpr std::uint64_t RaysPerTrace = 1000000;
const Direction NormalUp{0.0, 0.0, 1.0};

// The module with the default table set, set up once for all benchmarks.
struct DefaultSet {
  DefaultSet() {
    const ToolResult<tables::BuiltModel> model = tables::MakeEllipticalModel(20.0, 5.0);
    const tables::TableSetBuild built =
        tables::BuildScatterTableSet(*model->model, tables::TableEntries::LeastLoss);
    if (const ToolStatus written = WriteScatterTableSet(directory.path(), built.tables); !written)
      throw std::runtime_error(written.error());
  }
  korvalin::testing::TemporaryDirectory directory;
  korvalin::testing::LibraryInstance library;
};

DefaultSet& Loaded() {
  static DefaultSet set;
  return set;
}

// The library alone: one data array, a fresh seed per call, nothing kept.
void DirectCalls(benchmark::State& state, double theta, double phi) {
  DefaultSet& set = Loaded();
  std::vector<double> data = MakeHostDataArray({set.directory.path(), 1.0, NormalUp});
  const Direction incident = DirectionFromAngles(theta, phi);
  std::uint64_t ray = RaysPerTrace * state.thread_index();
  for (auto _ : state) {
    SetRay(data.data(), incident, RaySeed(1, ray++));
    benchmark::DoNotOptimize(set.library.Scatter(data.data()));
  }
  state.SetItemsProcessed(state.iterations());
}

// One trace of RaysPerTrace rays per iteration, on state.range(0) threads,
// timed as the trace times itself: the calls and the tallying of their results.
void TraceLoop(benchmark::State& state, double theta, double phi) {
  DefaultSet& set = Loaded();
  TraceRequest request{set.library.scatter(),
                       SurfaceSettings{},
                       DirectionFromAngles(theta, phi),
                       0,
                       RaysPerTrace,
                       1,
                       static_cast<int>(state.range(0))};
  request.surface = {set.directory.path(), 1.0, NormalUp};
  for (auto _ : state) state.SetIterationTime(TraceRays(request, nullptr).seconds);
  state.SetItemsProcessed(state.iterations() * RaysPerTrace);
}

BENCHMARK_CAPTURE(DirectCalls, normal, 0.0, 0.0)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(TraceLoop, normal, 0.0, 0.0)
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DirectCalls, oblique, 10.0, 30.0)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(TraceLoop, oblique, 10.0, 30.0)
    ->RangeMultiplier(2)
    ->Range(1, 8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin::trace

BENCHMARK_MAIN();
