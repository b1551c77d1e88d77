// A model fitted to measured samples handed over as arrays: the fit of
// `korvalin fit` on the points a scan file of the same samples gives.
#include "ApiCall.h"
#include "MeasuredSamples.h"
#include "korvalin/fit/FitJson.h"
#include "korvalin/fit/FitRun.h"
#include "korvalin/fit/FitShapes.h"
#include "korvalin/fit/FittedModelFile.h"
#include "korvalin/fit/ResidualPicture.h"
#include "korvalin/fit/RobustLoss.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/ScanConditioning.h"
#include "storage/FileReplacement.h"

namespace korvalin::api {
namespace {

// Matches the text exactly, case included. Any other name is an argument error, and RefuseArgument
// never returns, so the function cannot fall off its end.
fit::Shape ShapeNamed(const std::string& name) {
  if (name == "gaussian") return fit::Shape::Gaussian;
  if (name == "elliptical") return fit::Shape::Elliptical;
  if (name == "abg") return fit::Shape::Abg;
  RefuseArgument("model \"" + name + "\": expected gaussian, elliptical or abg");
}

fit::Loss LossOf(const char* name) {
  // A NULL loss takes whatever loss a default FitSettings holds.
  if (name == nullptr) return fit::FitSettings{}.loss;
  const auto loss = fit::LossNamed(name);
  // An unknown loss name is an argument error, not an input error.
  if (!loss) RefuseArgument(std::string("loss \"") + name + "\": expected soft-l1, cauchy or none");
  return *loss;
}

// The covariance of ln p, k by k, as rows.
cli::Json CovarianceJson(const fit::FitResult& result) {
  // k is the number of fitted values. The covariance is read as k*k values, row after row.
  const std::size_t k = result.values.size();
  cli::Json rows = cli::Json::array();
  // If the covariance does not hold exactly k*k values, the loop never runs and the result is an
  // empty array. For k = 3, row 1 is covariance[3] to covariance[5].
  for (std::size_t i = 0; i < k && result.covariance.size() == k * k; ++i)
    rows.push_back(std::vector<double>(result.covariance.begin() + i * k,
                                       result.covariance.begin() + (i + 1) * k));
  return rows;
}

// What the residual picture of `korvalin fit --png` draws, as numbers: per
// incidence its grid and ln data - ln model in each cell (null where none).
cli::Json ResidualMapsJson(const fit::FitData& data, const fit::FitOutcome& outcome) {
  cli::Json maps = cli::Json::array();
  for (std::size_t i = 0; i < data.incidences.size(); ++i) {
    const fit::FitIncidence& incidence = data.incidences[i];
    // ResidualCells gives polars by azimuths, row after row. With 6 azimuths, row r takes cells
    // r*6 to r*6+5.
    const std::size_t columns = incidence.gridAzimuths.size();
    const std::vector<double> cells = fit::ResidualCells(
        outcome, static_cast<int>(i), incidence.gridPolars.size(), columns);
    cli::Json rows = cli::Json::array();
    for (std::size_t r = 0; r < incidence.gridPolars.size(); ++r)
      rows.push_back(std::vector<double>(cells.begin() + r * columns,
                                         cells.begin() + (r + 1) * columns));
    maps.push_back({{"incidence", incidence.name},
                    {"polar_deg", incidence.gridPolars},
                    {"azimuth_deg", incidence.gridAzimuths},
                    {"residual_ln", rows}});
  }
  return maps;
}

}  // namespace
}  // namespace korvalin::api

using namespace korvalin;
using namespace korvalin::api;

extern "C" {

korvalin_status korvalin_fit(const korvalin_samples* samples, const char* model, int floor,
                             const char* loss, const char* fitted_model, char** json) {
  // Arguments are checked in this order: samples, model, loss, json. Every check runs before any
  // sample is read. A NULL fitted_model means no file is written.
  return Guarded([&] {
    const korvalin_samples& given = *Required(samples, "samples");
    fit::FitSettings settings;
    settings.shape = ShapeNamed(RequiredText(model, "model"));
    settings.floor = floor != 0;
    settings.loss = LossOf(loss);
    // An empty fitted_model text is treated like NULL, both here and at the write below.
    const std::string out = fitted_model ? fitted_model : "";
    Required(json, "json");
    const SampleRules rules = RulesOfSamples(given);
    // As `korvalin fit --csv` reads a scan: cells without a sample left out, and
    // the points beyond the default polar limit culled.
    tables::ScanGrids grids = GridsOfArrays(given, rules, tables::MissingCells::Keep);
    tables::ConditionedScan scan{std::move(grids.incidences), std::move(grids.present)};
    if (const auto missing = tables::MissingCellsLine(scan)) scan.report.push_back(*missing);
    tables::ConditioningOptions conditioning;
    conditioning.maxPolar = tables::DefaultMaxPolar;
    const std::vector<std::string> problems =
        tables::ConditionScan(scan, rules.frame, conditioning, SamplesName);
    // All conditioning problems are joined into one message, returned as KORVALIN_ERROR_INPUT.
    if (!problems.empty()) throw ApiFailure{KORVALIN_ERROR_INPUT, tables::JoinedProblems(problems)};
    const fit::FitData data =
        fit::PointsOfScan(scan.incidences, rules.frame, rules.quantity, SamplesName, scan.present);
    const fit::FitOutcome outcome = fit::RunFit(data, settings);
    // Errors the fit itself reports are refused as input in the same way.
    if (!outcome.errors.empty())
      throw ApiFailure{KORVALIN_ERROR_INPUT, tables::JoinedProblems(outcome.errors)};
    cli::Json document = fit::FitJson(data, outcome);
    document["conditioning"] = scan.report;
    document["pictures"] = cli::Json::array();
    // The document names the file only when one is written.
    document["fitted_model"] = out.empty() ? cli::Json(nullptr) : cli::Json(out);
    const Verdict verdict = fit::FitVerdictOf(outcome);
    document["exit_status"] = verdict.exitStatus();
    document["passed"] = verdict.passed();
    document["verdict"] = VerdictJson(verdict);
    document["covariance_ln"] = CovarianceJson(outcome.result);
    document["residual_maps"] = ResidualMapsJson(data, outcome);
    // The file is written only after the whole document is built. *json is set only after the
    // write succeeds, so a failed write leaves *json untouched and there is nothing to free.
    if (!out.empty()) {
      const auto written = WriteFileReplacing(out, fit::FittedModelFileText(data, outcome));
      if (!written)
        throw ApiFailure{KORVALIN_ERROR_INPUT, out + ": cannot write: " + written.error()};
    }
    *json = CopyForCaller(cli::JsonText(document));
  });
}

}  // extern "C"
