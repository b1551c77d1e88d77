// The fit of a scan of 10^5 points at three incidences (161 polar rows by 207
// azimuths each, G 0 to 80 degrees), for each model with a floor: noisy
// synthetic data of the model itself (5% lognormal noise, 1% outliers), the
// start estimated, the reweighted solve and the covariance, as `korvalin fit` runs them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "korvalin/fit/FitRun.h"

namespace korvalin::fit {
namespace {

constexpr int PolarRows = 161;
constexpr double PolarStep = 0.5;
constexpr int AzimuthColumns = 207;
constexpr double Noise = 0.05;
constexpr double OutlierShare = 0.01;

// The scan of the model with the parameters p, noise and outliers added.
FitData NoisyScan(const ParameterLayout& layout, const std::vector<double>& p) {
  FitData data{"benchmark", {}, {}};
  std::mt19937_64 random(1);
  std::normal_distribution<double> normal(0.0, Noise);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  const double incidences[][2] = {{0.0, 0.0}, {10.0, 0.0}, {20.0, 30.0}};
  for (int i = 0; i < 3; ++i) {
    const RayFrame frame = MakeRayFrame(DirectionFromAngles(incidences[i][0], incidences[i][1]));
    data.incidences.push_back(FitIncidence{"", incidences[i][0], incidences[i][1], frame, {}, {}});
    for (int row = 0; row < PolarRows; ++row)
      for (int column = 0; column < AzimuthColumns; ++column) {
        FitPoint point = PointToward(
            data, i, DirectionInFrame(frame, PolarStep * row, 360.0 * column / AzimuthColumns));
        point.value = std::exp(LogIntensity(layout, p, point) + normal(random));
        if (uniform(random) < OutlierShare) point.value *= uniform(random) < 0.5 ? 10.0 : 0.1;
        data.points.push_back(point);
      }
  }
  return data;
}

void Fit(benchmark::State& state, Shape shape, std::vector<double> p) {
  const ParameterLayout layout{shape, true, 3};
  const FitData data = NoisyScan(layout, p);
  for (auto _ : state) {
    const FitOutcome outcome = RunFit(data, FitSettings{shape, true, Loss::SoftL1, 400});
    if (!outcome.errors.empty()) state.SkipWithError(outcome.errors.front().c_str());
    benchmark::DoNotOptimize(outcome.result.values);
  }
  state.counters["points"] = static_cast<double>(data.points.size());
}

BENCHMARK_CAPTURE(Fit, gaussian, Shape::Gaussian, {10.0, 3.0, 1.0, 2.0, 0.01})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fit, elliptical, Shape::Elliptical, {18.7, 5.3, 1.0, 2.0, 0.5, 1e-4})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Fit, abg, Shape::Abg, {0.02, 4e-4, 1.8, 0.002})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvalin::fit

BENCHMARK_MAIN();
