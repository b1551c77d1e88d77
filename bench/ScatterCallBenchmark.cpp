// Cost of one scattering call, at normal and at oblique incidence and on the
// host's mix of incidences, beside a floor that does only the math a call
// cannot avoid on the same inputs; and the first call of a fresh module, which
// loads the set.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "korvalin/bench/ScatterMix.h"
#include "sampling/UniformDeviate.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

// Polar quantiles of a Gaussian of 20 degrees full width at half maximum, with
// the identity azimuth rows: a realistic spread for a diffuser.
ScatterTable GaussianTable() {
  ScatterTable table = testing::FixedAngleTable(0.0);
  const double sigma = 20.0 / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  for (int j = 1; j < PolarQuantileCount; ++j) {
    const double p = std::min(j / 100.0, 0.9999);
    table.PolarQuantiles[j] = sigma * std::sqrt(-2.0 * std::log(1.0 - p));  // Rayleigh quantile
  }
  return table;
}

// The module with a table set written by `writeTables` and loaded by a first call.
struct LoadedLibrary {
  template <typename WriteTables>
  explicit LoadedLibrary(WriteTables writeTables) {
    writeTables(directory.path());
    testing::HostDataArray array;
    array.SetDirectory(directory.path());
    library.Scatter(array.data());
  }
  testing::TemporaryDirectory directory;
  testing::LibraryInstance library;
};

// The module with the Gaussian at every node, set up once for all benchmarks.
LoadedLibrary& Library() {
  static LoadedLibrary loaded([](const std::string& path) {
    testing::WriteTableSet(path, testing::UniformTableSet(GaussianTable()));
  });
  return loaded;
}

void ScatterCall(benchmark::State& state, double theta, double phi) {
  LoadedLibrary& loaded = Library();
  testing::HostDataArray array;
  array.SetDirectory(loaded.directory.path());
  const Direction incident = testing::DirectionFromAngles(theta, phi);
  double seed = 1000.0 * state.thread_index();
  for (auto _ : state) {
    array.SetIncident(incident);
    array.SetSeed(seed);
    seed += 1.0;
    benchmark::DoNotOptimize(loaded.library.Scatter(array.data()));
  }
  state.SetItemsProcessed(state.iterations());
}

// acos, atan2, sin G, sin and cos of alpha, sqrt and four generator steps.
void UnavoidableMath(benchmark::State& state, double theta, double phi) {
  const Direction k = testing::DirectionFromAngles(theta, phi);
  std::uint32_t seed = 1000u * state.thread_index();
  for (auto _ : state) {
    RandomGenerator generator = SeedRandomGenerator(seed++);
    const double r = UniformDeviate(generator) + UniformDeviate(generator);
    const double u1 = UniformDeviate(generator);
    const double u2 = UniformDeviate(generator);
    double n = k.n;
    benchmark::DoNotOptimize(n);
    const double thetaDegrees = std::acos(n) * InverseDeg;
    const double phiDegrees = std::atan2(k.m, k.l) * InverseDeg;
    const double sineG = std::sin((u2 * 30.0 + thetaDegrees) * Deg);
    const double alpha = (360.0 * u1 + phiDegrees) * Deg;
    const double x = std::cos(alpha) * sineG;
    const double y = std::sin(alpha) * sineG;
    benchmark::DoNotOptimize(std::sqrt(1.0 - (x * x + y * y)) + r);
  }
  state.SetItemsProcessed(state.iterations());
}

// The module with the mix's 35 distinct tables.
LoadedLibrary& LoadedMixLibrary() {
  static LoadedLibrary loaded([](const std::string& path) {
    if (const ToolStatus written = bench::WriteMixTableSet(path); !written)
      throw std::runtime_error(written.error());
  });
  return loaded;
}

// Each call a new incidence and seed from the mix; each thread its own stream.
void ScatterCallMix(benchmark::State& state) {
  LoadedLibrary& loaded = LoadedMixLibrary();
  const std::vector<bench::MixCall> calls = bench::MakeMixCalls(state.thread_index() + 1);
  testing::HostDataArray array;
  array.SetDirectory(loaded.directory.path());
  std::size_t next = 0;
  for (auto _ : state) {
    const bench::MixCall& call = calls[next];
    next = (next + 1) % calls.size();
    array.SetIncident(Direction{call.l, call.m, call.n});
    array.SetSeed(call.seed);
    benchmark::DoNotOptimize(loaded.library.Scatter(array.data()));
  }
  state.SetItemsProcessed(state.iterations());
}

void UnavoidableMathMix(benchmark::State& state) {
  const std::vector<bench::MixCall> calls = bench::MakeMixCalls(state.thread_index() + 1);
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::UnavoidableMathOfCall(calls[next]));
    next = (next + 1) % calls.size();
  }
  state.SetItemsProcessed(state.iterations());
}

// The first call of a fresh module: the load of the 35 files (warm in the
// system's cache) and one scattering at normal incidence, by 10 degrees from
// every table. Only that call is timed, not the copy and the load of the
// module itself.
void SetLoad(benchmark::State& state) {
  const testing::TemporaryDirectory directory;
  testing::WriteTableSet(directory.path(), testing::UniformTableSet(testing::FixedAngleTable(10.0)));
  testing::HostDataArray array;
  array.SetDirectory(directory.path());
  array.SetSeed(5.0);  // its first polar draw lies above the first percentile
  for (auto _ : state) {
    const testing::LibraryInstance fresh;
    array.SetIncident(Direction{0.0, 0.0, 1.0});
    const auto start = std::chrono::steady_clock::now();
    const std::int32_t result = fresh.Scatter(array.data());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (result != ResultSuccess) {
      state.SkipWithError("the set did not load");
      break;
    }
    state.SetIterationTime(took.count());
  }
}

BENCHMARK_CAPTURE(UnavoidableMath, normal, 0.0, 0.0);
BENCHMARK_CAPTURE(ScatterCall, normal, 0.0, 0.0)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK_CAPTURE(UnavoidableMath, oblique, 12.0, 37.0);
BENCHMARK_CAPTURE(ScatterCall, oblique, 12.0, 37.0)->ThreadRange(1, 8)->UseRealTime();
// Incidence beyond the grid: every call refused.
BENCHMARK_CAPTURE(ScatterCall, refused, 40.0, 37.0)->UseRealTime();
BENCHMARK(UnavoidableMathMix)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(ScatterCallMix)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(SetLoad)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin

BENCHMARK_MAIN();
