#include "korvalin/fit/FitCommand.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include <fmt/format.h>

#include "korvalin/fit/FitReport.h"
#include "korvalin/fit/ResidualPicture.h"
#include "common/ToolLimits.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/FitFile.h"
#include "korvalin/tables/data/MeasuredCsv.h"

namespace korvalin::fit {
namespace {

namespace fs = std::filesystem;

struct FitOptions {
  std::string model;
  bool floor = false;
  std::string loss = "soft-l1";
  int maxEvaluations = 400;
  std::string csv;
  std::string frame = "ray";
  std::string quantity = "intensity";
  std::string csvA;
  std::string csvB;
  std::string out;
  bool force = false;
  std::string png;
};

void ReportError(const std::string& message) { fmt::print(stderr, "korvalin fit: {}\n", message); }

void PrintNotes(const std::vector<std::string>& notes) {
  for (const auto& note : notes) fmt::print(stderr, "note: {}\n", note);
}

// The data the options name, or the problems of their files.
struct DataReading {
  FitData data;
  std::vector<std::string> errors;
};

DataReading ReadScan(const FitOptions& options) {
  const auto frame = options.frame == "surface" ? tables::DataFrame::Surface : tables::DataFrame::Ray;
  const auto quantity = options.quantity == "bsdf" ? tables::Quantity::Bsdf : tables::Quantity::Intensity;
  const tables::MeasuredCsvReading reading = tables::ReadMeasuredCsv(options.csv, frame);
  if (!reading.errors.empty()) return {{}, reading.errors};
  PrintNotes(reading.notes);
  return {PointsOfScan(reading.incidences, frame, quantity, options.csv), {}};
}

DataReading ReadProfiles(const FitOptions& options) {
  const tables::ProfileReading a = tables::ReadProfileCsv(options.csvA);
  if (!a.errors.empty()) return {{}, a.errors};
  PrintNotes(a.notes);
  if (options.csvB.empty()) return {PointsOfProfiles(a.curve, nullptr, options.csvA), {}};
  const tables::ProfileReading b = tables::ReadProfileCsv(options.csvB);
  if (!b.errors.empty()) return {{}, b.errors};
  PrintNotes(b.notes);
  return {PointsOfProfiles(a.curve, &b.curve, options.csvA + " and " + options.csvB), {}};
}

// What is wrong with the combination of options; empty when nothing.
std::string OptionProblem(const FitOptions& options, bool frameGiven, bool quantityGiven) {
  if (options.csv.empty() == options.csvA.empty())
    return "give either --csv (a measured scan) or --csv-a (a profile), not both or neither";
  if (!options.csvB.empty() && options.csvA.empty()) return "--csv-b needs --csv-a";
  if (options.csv.empty() && (frameGiven || quantityGiven)) return "--frame and --quantity apply to --csv";
  if (!options.out.empty() && !options.force && fs::exists(options.out))
    return fmt::format("{} exists; give --force to replace it, or another --out", options.out);
  return {};
}

Shape ShapeNamed(const std::string& name) {
  if (name == "elliptical") return Shape::Elliptical;
  if (name == "abg") return Shape::Abg;
  return Shape::Gaussian;
}

// The fitted model as `tables make --from-fit` reads it.
tables::FittedModel FittedModelOf(const FitOutcome& outcome) {
  const auto& layout = outcome.problem.layout;
  const auto& p = outcome.result.values;
  tables::FittedModel fitted{ShapeName(layout.shape), {}, layout.floor ? p[layout.FloorIndex()] : 0.0};
  const std::vector<std::string> keys = tables::FitFileKeysOf(fitted.model);
  for (int j = 0; j < layout.ShapeCount(); ++j) fitted.parameters.emplace_back(keys[j], p[j]);
  return fitted;
}

// Writes the text to `path` through a temporary file beside it, renamed over
// it only once whole; a message naming the path if it cannot.
std::optional<std::string> WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".partial";
  {
    std::ofstream out(temporary, std::ios::binary);
    out << text;
    out.close();
    if (!out) {
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return fmt::format("{}: cannot write", path);
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    fs::remove(temporary, error);
    return fmt::format("{}: cannot write", path);
  }
  return std::nullopt;
}

// Draws the pictures, then writes the fit file; on any failure removes what
// it wrote and returns the message.
std::optional<std::string> WriteOutputs(const FitOptions& options, const FitData& data,
                                        const FitOutcome& outcome) {
  std::vector<std::string> written;
  const auto undo = [&written] {
    std::error_code ignored;
    for (const auto& path : written) fs::remove(path, ignored);
  };
  if (!options.png.empty())
    for (std::size_t i = 0; i < data.incidences.size(); ++i) {
      const std::string path = ResidualPicturePath(options.png, data.incidences[i]);
      if (const auto failure = DrawResidualPicture(data, outcome, static_cast<int>(i), path)) {
        undo();
        return failure;
      }
      written.push_back(path);
    }
  if (!options.out.empty()) {
    std::vector<std::string> comments = {fmt::format("korvalin fit of {} to {}", ShapeName(outcome.problem.layout.shape),
                                                     data.source)};
    for (const auto& line : ParameterLines(outcome)) comments.push_back(line);
    if (const auto failure = WriteWhole(options.out, tables::FitFileText(FittedModelOf(outcome), comments))) {
      undo();
      return failure;
    }
  }
  for (const auto& path : written) fmt::print("picture written to {}\n", path);
  if (!options.out.empty()) fmt::print("fitted model written to {}\n", options.out);
  return std::nullopt;
}

int RunFitCommand(const FitOptions& options, bool frameGiven, bool quantityGiven) {
  if (const std::string problem = OptionProblem(options, frameGiven, quantityGiven); !problem.empty()) {
    ReportError(problem);
    return ExitBadInput;
  }
  const DataReading reading = options.csv.empty() ? ReadProfiles(options) : ReadScan(options);
  if (!reading.errors.empty()) {
    ReportError(tables::JoinedProblems(reading.errors));
    return ExitBadInput;
  }
  const FitSettings settings{ShapeNamed(options.model), options.floor, *LossNamed(options.loss),
                             options.maxEvaluations};
  const FitOutcome outcome = RunFit(reading.data, settings);
  if (!outcome.errors.empty()) {
    ReportError(tables::JoinedProblems(outcome.errors));
    return ExitBadInput;
  }
  fmt::print("{}", FitReportText(reading.data, outcome));
  if (const auto failure = WriteOutputs(options, reading.data, outcome)) {
    ReportError(*failure);
    return ExitBadInput;
  }
  return ExitSuccess;
}

}  // namespace

}  // namespace korvalin::fit

void AddFitCommand(CLI::App& app, int& status) {
  using korvalin::fit::FitOptions;
  auto* fit = app.add_subcommand("fit", "Fit an analytic model to a measured scan or to datasheet profiles");
  auto options = std::make_shared<FitOptions>();
  fit->add_option("--model", options->model,
                  "gaussian, elliptical or abg: the intensities `tables make` builds for that model")
      ->required()
      ->check(CLI::IsMember({"gaussian", "elliptical", "abg"}));
  fit->add_flag("--plus-floor", options->floor,
                "add a Lambertian floor f cos(theta_s) (for the gaussians relative to their peak)");
  fit->add_option("--loss", options->loss,
                  "soft-l1 (the default), cauchy or none: how far the fit discounts residuals well "
                  "beyond their robust spread (outliers)")
      ->check(CLI::IsMember({"soft-l1", "cauchy", "none"}));
  fit->add_option("--max-evaluations", options->maxEvaluations,
                  "residual evaluations each solve may take before the fit counts as not converging")
      ->check(CLI::Range(1, 1000000));
  fit->add_option("--csv", options->csv, "a measured scan as `tables make --model measured` reads it");
  auto* frame = fit->add_option("--frame", options->frame, "--csv: ray (the default) or surface")
                    ->check(CLI::IsMember({"ray", "surface"}));
  auto* quantity = fit->add_option("--quantity", options->quantity, "--csv: intensity (the default) or bsdf")
                       ->check(CLI::IsMember({"intensity", "bsdf"}));
  fit->add_option("--csv-a", options->csvA, "a profile along a, as `tables make --model profile` reads it");
  fit->add_option("--csv-b", options->csvB, "a profile along b");
  fit->add_option("--out", options->out, "write the fitted model here, for `tables make --from-fit`");
  fit->add_flag("--force", options->force, "replace the --out file if it exists");
  fit->add_option("--png", options->png,
                  "write a residual map and the cut along the plane of incidence for each incidence to "
                  "PREFIX-THETA-PHI.png");
  fit->callback([options, frame, quantity, &status] {
    status = korvalin::fit::RunFitCommand(*options, frame->count() > 0, quantity->count() > 0);
  });
}
