// The C API beside the command's own path: a fit from arrays against the same
// fit from a CSV file's text (and the parsing alone, to subtract), and
// opening a set.
//
// The scan: 10^5 points at three incidences (161 polar rows by 207 azimuths,
// G 0 to 80 degrees), a gaussian of 20 degrees FWHM with 5% lognormal noise,
// in the ray frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "korvalin/fit/FitJson.h"
#include "korvalin/fit/FitRun.h"
#include "korvalin/korvalin.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/data/ScanConditioning.h"

namespace {

constexpr int PolarRows = 161;
constexpr double PolarStep = 0.5;
constexpr int AzimuthColumns = 207;
constexpr double Noise = 0.05;
constexpr double Fwhm = 20.0;

// The scan as five columns.
struct Scan {
  std::vector<double> thetaIn, phiIn, polar, azimuth, value;
};

Scan NoisyScan() {
  Scan scan;
  std::mt19937_64 random(1);
  std::normal_distribution<double> normal(0.0, Noise);
  for (const double theta : {0.0, 10.0, 20.0})
    for (int row = 0; row < PolarRows; ++row)
      for (int column = 0; column < AzimuthColumns; ++column) {
        const double g = PolarStep * row;
        scan.thetaIn.push_back(theta);
        scan.phiIn.push_back(0.0);
        scan.polar.push_back(g);
        scan.azimuth.push_back(360.0 * column / AzimuthColumns);
        scan.value.push_back(std::exp(-4.0 * std::log(2.0) * g * g / (Fwhm * Fwhm) + normal(random)));
      }
  return scan;
}

// The scan as a CSV file's text, every number to 17 digits.
std::string CsvText(const Scan& scan) {
  std::string text = std::string(korvalin::tables::MeasuredCsvHeader) + "\n";
  for (std::size_t i = 0; i < scan.value.size(); ++i)
    text += fmt::format("{},{},{:.17g},{:.17g},{:.17g}\n", scan.thetaIn[i], scan.phiIn[i],
                        scan.polar[i], scan.azimuth[i], scan.value[i]);
  return text;
}

const Scan& TheScan() {
  static const Scan scan = NoisyScan();
  return scan;
}

korvalin::tables::MeasuredCsvReading Parse(const std::string& text) {
  std::istringstream input(text);
  return korvalin::tables::ParseMeasuredCsv(input, "scan.csv");
}

// The CSV text read as `korvalin fit --csv` reads it: parsed and put on grids.
void CsvParsing(benchmark::State& state) {
  const std::string text = CsvText(TheScan());
  for (auto _ : state) benchmark::DoNotOptimize(Parse(text).incidences);
}
BENCHMARK(CsvParsing)->Unit(benchmark::kMillisecond);

// The part of that reading that is not parsing text: the samples put on their
// grids, which a fit from arrays does as well.
void Gridding(benchmark::State& state) {
  using namespace korvalin::tables;
  const Scan& scan = TheScan();
  std::vector<ScanSample> samples;
  for (std::size_t i = 0; i < scan.value.size(); ++i)
    samples.push_back({static_cast<int>(i + 2), scan.thetaIn[i], scan.phiIn[i], scan.polar[i],
                       scan.azimuth[i], scan.value[i]});
  for (auto _ : state)
    benchmark::DoNotOptimize(GridsOfSamples(samples, "scan.csv", DataFrame::Ray,
                                            MissingCells::Refuse, DefaultSnapTolerance)
                                 .incidences);
}
BENCHMARK(Gridding)->Unit(benchmark::kMillisecond);

// What `korvalin fit --csv --json` does with the file's text: parsing,
// conditioning, the points, the fit and its JSON document.
void FitFromCsv(benchmark::State& state) {
  using namespace korvalin;
  const std::string text = CsvText(TheScan());
  for (auto _ : state) {
    tables::MeasuredCsvReading reading = Parse(text);
    tables::ConditionedScan scan{std::move(reading.incidences), std::move(reading.present)};
    tables::ConditioningOptions conditioning;
    conditioning.maxPolar = tables::DefaultMaxPolar;
    tables::ConditionScan(scan, reading.frame, conditioning, "scan.csv");
    const fit::FitData data = fit::PointsOfScan(scan.incidences, reading.frame,
                                                tables::Quantity::Intensity, "scan.csv", scan.present);
    const fit::FitOutcome outcome = fit::RunFit(data, fit::FitSettings{});
    benchmark::DoNotOptimize(fit::FitJson(data, outcome).dump());
  }
}
BENCHMARK(FitFromCsv)->Unit(benchmark::kMillisecond);

// The same fit from the five arrays through the C API.
void FitFromArrays(benchmark::State& state) {
  const Scan& scan = TheScan();
  const korvalin_samples samples{scan.value.size(), scan.thetaIn.data(), scan.phiIn.data(),
                                 scan.polar.data(), scan.azimuth.data(), scan.value.data(),
                                 "ray", "intensity"};
  for (auto _ : state) {
    char* json = nullptr;
    if (korvalin_fit(&samples, "gaussian", 0, nullptr, nullptr, &json) != KORVALIN_OK) {
      state.SkipWithError(korvalin_last_error());
      return;
    }
    korvalin_string_free(json);
  }
}
BENCHMARK(FitFromArrays)->Unit(benchmark::kMillisecond);

// Opening a set (35 tables and the record) and closing it.
void OpenSet(benchmark::State& state) {
  const std::string folder =
      (std::filesystem::temp_directory_path() / "korvalin-api-benchmark-set").string();
  char* json = nullptr;
  if (korvalin_make("--model elliptical --fwhm-a 20 --fwhm-b 5", folder.c_str(), 1, &json) !=
      KORVALIN_OK) {
    state.SkipWithError(korvalin_last_error());
    return;
  }
  korvalin_string_free(json);
  for (auto _ : state) {
    korvalin_set* set = nullptr;
    if (korvalin_set_open(folder.c_str(), &set) != KORVALIN_OK) {
      state.SkipWithError(korvalin_last_error());
      return;
    }
    korvalin_set_close(set);
  }
}
BENCHMARK(OpenSet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
