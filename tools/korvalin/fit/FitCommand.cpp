/*
 * Registers the `fit` subcommand and runs it. Parsed options land in a shared FitOptions, and the
 * callback also reports whether --frame, --quantity or any conditioning option was given.
 * RunFitCommand first checks how the options combine. It then reads either a measured scan (read,
 * missing cells noted, conditioned, turned into points) or one or two profiles. It fits, prints a
 * text report or builds one JSON document, writes the pictures and the fit file, and ends with the
 * verdict and the fit's warnings. Option, read, fit and write failures return ExitBadInput;
 * otherwise the exit status is the verdict's.
 */
#include "korvalin/fit/FitCommand.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "common/Verdict.h"

#include "korvalin/cli/OptionAliases.h"
#include "korvalin/cli/PathChecks.h"
#include "korvalin/cli/QuietFlag.h"
#include "korvalin/fit/FitJson.h"
#include "korvalin/fit/FittedModelFile.h"
#include "korvalin/fit/FitReport.h"
#include "korvalin/fit/ResidualPicture.h"
#include "common/Progress.h"
#include "storage/FileReplacement.h"
#include "common/ToolLimits.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/FitFile.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/data/ScanConditioning.h"

namespace korvalin::fit {
namespace {

namespace fs = std::filesystem;

// The string fields keep the names CLI11 checked and are mapped to enums only where used. In each
// mapping the last branch takes every other name: any frame but "header" or "surface" reads as
// Ray, any model but elliptical or abg as Gaussian.
struct FitOptions {
  std::string model;
  bool floor = false;
  std::string loss = "soft-l1";
  int maxEvaluations = 400;
  std::string csv;
  std::string frame = "header";
  std::string quantity = "intensity";
  std::string csvA;
  std::string csvB;
  std::string out;
  // Set by --replace and by its alias --force alike.
  bool force = false;
  std::string png;
  double maxPolar = tables::DefaultMaxPolar;
  double excludeCone = 0.0;
  std::string excludeAround = "beam";
  double outliers = 0.0;
  std::string symmetry = "none";
  std::string anglesIn;  // empty: not said
  double snap = tables::DefaultSnapTolerance;
  bool json = false;
};

// The conditioning the options ask for.
tables::ConditioningOptions ConditioningOf(const FitOptions& options) {
  tables::ConditioningOptions conditioning;
  conditioning.maxPolar = options.maxPolar;
  conditioning.excludeCone = options.excludeCone;
  // Any value but "specular" centres the excluded cone on the beam.
  conditioning.around =
      options.excludeAround == "specular" ? tables::ConeCentre::Specular : tables::ConeCentre::Beam;
  // The default 0 leaves conditioning.outliers as ConditioningOptions sets it, so asking for
  // rejection takes a positive --outliers.
  if (options.outliers > 0.0) conditioning.outliers = options.outliers;
  // Dereferenced without a check; the option's IsMember check limits what can reach here to none,
  // isotropic, bilateral and quadrilateral.
  conditioning.symmetry = *tables::SymmetryNamed(options.symmetry);
  return conditioning;
}

void ReportError(const std::string& message) { fmt::print(stderr, "korvalin fit: {}\n", message); }

void PrintNotes(const std::vector<std::string>& notes) {
  for (const auto& note : notes) fmt::print(stderr, "note: {}\n", note);
}

void PrintWarnings(const std::vector<std::string>& warnings) {
  for (const auto& warning : warnings) fmt::print(stderr, "warning: {}\n", warning);
}

// The data the options name, or the problems of their files.
struct DataReading {
  FitData data;
  std::vector<std::string> errors;
  std::vector<std::string> conditioning;  // what conditioning a scan did, a line each
};

// Missing cells are kept and marked rather than refused. A line on them joins the scan's report,
// the scan is conditioned, and the points are built from what conditioning leaves. The reader's
// notes and warnings print at once, while the report lines are returned for the caller to print or
// put in JSON.
DataReading ReadScan(const FitOptions& options) {
  tables::MeasuredCsvOptions readingOptions;
  // For "header" the frame is left unset so the reader takes it from the CSV; reading.frame then
  // gives the frame actually used.
  if (options.frame != "header")
    readingOptions.frame =
        options.frame == "surface" ? tables::DataFrame::Surface : tables::DataFrame::Ray;
  readingOptions.missing = tables::MissingCells::Keep;
  readingOptions.angles = tables::AngleUnitSaid(options.anglesIn);
  readingOptions.snap = options.snap;
  const auto quantity =
      options.quantity == "bsdf" ? tables::Quantity::Bsdf : tables::Quantity::Intensity;
  tables::MeasuredCsvReading reading = tables::ReadMeasuredCsv(options.csv, readingOptions);
  // Read errors return before any note or warning is printed.
  if (!reading.errors.empty()) return {{}, reading.errors, {}};
  PrintNotes(reading.notes);
  PrintWarnings(reading.warnings);
  const tables::DataFrame frame = reading.frame;
  tables::ConditionedScan scan{std::move(reading.incidences), std::move(reading.present)};
  if (const auto missing = tables::MissingCellsLine(scan)) scan.report.push_back(*missing);
  const std::vector<std::string> problems =
      tables::ConditionScan(scan, frame, ConditioningOf(options), options.csv);
  if (!problems.empty()) return {{}, problems, {}};
  return {
      PointsOfScan(scan.incidences, frame, quantity, options.csv, scan.present), {}, scan.report};
}

// Curve a alone, or a then b. An error in b returns after a's notes and warnings have already
// printed. With both, the source names the two paths joined by " and ".
DataReading ReadProfiles(const FitOptions& options) {
  const tables::SaidAngleUnit unit = tables::AngleUnitSaid(options.anglesIn);
  const tables::ProfileReading a = tables::ReadProfileCsv(options.csvA, unit);
  if (!a.errors.empty()) return {{}, a.errors, {}};
  PrintNotes(a.notes);
  PrintWarnings(a.warnings);
  if (options.csvB.empty()) return {PointsOfProfiles(a.curve, nullptr, options.csvA), {}, {}};
  const tables::ProfileReading b = tables::ReadProfileCsv(options.csvB, unit);
  if (!b.errors.empty()) return {{}, b.errors, {}};
  PrintNotes(b.notes);
  PrintWarnings(b.warnings);
  return {PointsOfProfiles(a.curve, &b.curve, options.csvA + " and " + options.csvB), {}, {}};
}

// What is wrong with the combination of options; empty when nothing.
std::string OptionProblem(const FitOptions& options, bool frameGiven, bool quantityGiven,
                          bool conditioningGiven) {
  // Comparing the two emptinesses catches both cases at once: both given and neither given.
  if (options.csv.empty() == options.csvA.empty())
    return "give either --csv (a measured scan) or --csv-a (a profile), not both or neither";
  if (!options.csvB.empty() && options.csvA.empty()) return "--csv-b needs --csv-a";
  if (options.csv.empty() && (frameGiven || quantityGiven))
    return "--frame and --quantity apply to --csv";
  if (options.csv.empty() && conditioningGiven)
    return "--max-polar, --exclude-cone, --exclude-around, --outliers and --symmetry apply to "
           "--csv";
  // Only a non-default centre without a cone is refused, so an explicit `--exclude-around beam`
  // with no cone passes.
  if (options.excludeCone == 0.0 && options.excludeAround != "beam")
    return "--exclude-around needs --exclude-cone";
  std::error_code error;
  // The error_code overload does not throw and returns false on a filesystem error, so such a path
  // counts as absent. The check comes before any reading or fitting.
  if (!options.out.empty() && !options.force && fs::exists(options.out, error))
    return fmt::format("{} exists; give --replace to replace it, or another --out", options.out);
  return {};
}

Shape ShapeNamed(const std::string& name) {
  if (name == "elliptical") return Shape::Elliptical;
  if (name == "abg") return Shape::Abg;
  return Shape::Gaussian;
}

// Writes the text to `path` through a new file beside it, flushed and renamed
// over it only once whole; or a message naming the path if it cannot.
ToolStatus WriteWhole(const std::string& path, const std::string& text) {
  const ToolResult<FileWritten> written = WriteFileReplacing(path, text);
  if (!written) return ToolError{fmt::format("{}: cannot write: {}", path, written.error())};
  return Done{};
}

// Draws the pictures, then writes the fit file; on any failure removes the
// pictures this run created (a picture it replaced stays, whole and new: the
// user's file of that name is never deleted) and returns the message.
ToolStatus WriteOutputs(const FitOptions& options, const FitData& data, const FitOutcome& outcome,
                        cli::Json* json) {
  // `written` lists every picture for the report. `created` lists only paths that did not exist
  // before, and these are all the undo removes.
  std::vector<std::string> written;
  std::vector<std::string> created;
  const auto undo = [&created] {
    std::error_code ignored;
    for (const auto& path : created) fs::remove(path, ignored);
  };
  if (!options.png.empty())
    for (std::size_t i = 0; i < data.incidences.size(); ++i) {
      const std::string path = ResidualPicturePath(options.png, data.incidences[i]);
      std::error_code error;
      // A failed existence check counts as existing, so undo never deletes a path whose state
      // could not be told.
      const bool existed = fs::exists(path, error) || error;
      // The failing picture's own path is not yet in `created`, so only the earlier new pictures
      // are removed.
      if (ToolStatus drawn = DrawResidualPicture(data, outcome, static_cast<int>(i), path);
          !drawn) {
        undo();
        return drawn;
      }
      written.push_back(path);
      if (!existed) created.push_back(path);
    }
  if (!options.out.empty()) {
    // The fit file is written last, so a failure here also removes the pictures this run created.
    if (ToolStatus whole = WriteWhole(options.out, FittedModelFileText(data, outcome)); !whole) {
      undo();
      return whole;
    }
  }
  // In JSON mode the paths go into the document and nothing prints here; the caller prints the
  // whole document once the outputs are done.
  if (json) {
    (*json)["pictures"] = written;
    (*json)["fitted_model"] = options.out.empty() ? cli::Json(nullptr) : cli::Json(options.out);
    return Done{};
  }
  for (const auto& path : written) fmt::print("picture written to {}\n", path);
  if (!options.out.empty()) fmt::print("fitted model written to {}\n", options.out);
  return Done{};
}

int RunFitCommand(const FitOptions& options, bool frameGiven, bool quantityGiven,
                  bool conditioningGiven) {
  // Checked before any file is read, so a bad combination costs no reading or fitting.
  if (const std::string problem =
          OptionProblem(options, frameGiven, quantityGiven, conditioningGiven);
      !problem.empty()) {
    ReportError(problem);
    return ExitBadInput;
  }
  // An empty --csv means profiles: OptionProblem has already made sure exactly one of --csv and
  // --csv-a was given.
  const DataReading reading = options.csv.empty() ? ReadProfiles(options) : ReadScan(options);
  if (!reading.errors.empty()) {
    ReportError(tables::JoinedProblems(reading.errors));
    return ExitBadInput;
  }
  // LossNamed is dereferenced unchecked; the --loss IsMember check limits it to soft-l1, cauchy or
  // none.
  const FitSettings settings{ShapeNamed(options.model), options.floor, *LossNamed(options.loss),
                             options.maxEvaluations};
  // The ticker is scoped to the lambda, so it is destroyed as soon as RunFit returns, before any
  // report prints.
  const FitOutcome outcome = [&] {
    const ProgressTicker ticker("korvalin fit: fitting");
    return RunFit(reading.data, settings);
  }();
  if (!outcome.errors.empty()) {
    ReportError(tables::JoinedProblems(outcome.errors));
    return ExitBadInput;
  }
  // The verdict comes from the outcome alone. A later write failure still overrides it with
  // ExitBadInput.
  const Verdict verdict = FitVerdictOf(outcome);
  cli::Json json;
  if (options.json) {
    json = FitJson(reading.data, outcome);
    json["conditioning"] = reading.conditioning;
  } else {
    for (const auto& line : reading.conditioning) fmt::print("conditioning: {}\n", line);
    fmt::print("{}", FitReportText(reading.data, outcome));
  }
  // The document is passed only in JSON mode; a null pointer makes WriteOutputs print its lines
  // instead.
  if (const ToolStatus written =
          WriteOutputs(options, reading.data, outcome, options.json ? &json : nullptr);
      !written) {
    ReportError(written.error());
    return ExitBadInput;
  }
  // Printed after the outputs so that the pictures and fitted_model keys are in the document.
  if (options.json) {
    json["exit_status"] = verdict.exitStatus();
    json["passed"] = verdict.passed();
    json["verdict"] = VerdictJson(verdict);
    cli::PrintJson(json);
  } else {
    fmt::print("{}\n", ClosingLine(verdict));
  }
  std::fflush(stdout);  // the warnings follow the report, also where both streams share one file
  // The fit's warnings come last on stderr, after the flushed report.
  for (const auto& warning : outcome.warnings) fmt::print(stderr, "warning: {}\n", warning);
  return verdict.exitStatus();
}

}  // namespace

}  // namespace korvalin::fit

// The options live in a shared_ptr captured by the callback, so they outlive this function until
// parsing runs it. The frame, quantity and conditioning option pointers are kept so that count()
// can tell a given option from its default, which the values alone cannot.
void AddFitCommand(CLI::App& app, int& status) {
  using korvalin::fit::FitOptions;
  auto* fit = app.add_subcommand(
      "fit", "Fit an analytic model to a measured scan or to datasheet profiles");
  auto options = std::make_shared<FitOptions>();
  fit->add_option(
         "--model", options->model,
         "gaussian, elliptical or abg: the intensities `tables make` builds for that model")
      ->required()
      ->check(CLI::IsMember({"gaussian", "elliptical", "abg"}));
  fit->add_flag("--plus-floor", options->floor,
                "add a Lambertian floor f cos(theta_s) (for the gaussians relative to their peak)");
  fit->add_option("--loss", options->loss,
                  "soft-l1 (the default), cauchy or none: how far the fit discounts residuals well "
                  "beyond their robust spread (outliers)")
      ->check(CLI::IsMember({"soft-l1", "cauchy", "none"}));
  fit->add_option(
         "--max-evaluations", options->maxEvaluations,
         "residual evaluations each solve may take before the fit counts as not converging")
      ->check(CLI::Range(1, 1000000));
  fit->add_option("--csv", options->csv,
                  "a measured scan as `tables make --model measured` reads it")
      ->check(korvalin::cli::ExistingFileCheck());
  auto* frame =
      fit->add_option("--frame", options->frame,
                      "--csv: header (the default: the frame the CSV's header names), ray or "
                      "surface")
          ->check(CLI::IsMember({"header", "ray", "surface"}));
  auto* quantity =
      fit->add_option("--quantity", options->quantity, "--csv: intensity (the default) or bsdf")
          ->check(CLI::IsMember({"intensity", "bsdf"}));
  fit->add_option("--angles-in", options->anglesIn, korvalin::tables::AnglesInHelp)
      ->check(CLI::IsMember({korvalin::tables::DegreesName, korvalin::tables::RadiansName}));
  fit->add_option("--snap", options->snap, std::string("--csv: ") + korvalin::tables::SnapHelp)
      ->check(CLI::NonNegativeNumber);
  fit->add_option("--csv-a", options->csvA,
                  "a profile along a, as `tables make --model profile` reads it")
      ->check(korvalin::cli::ExistingFileCheck());
  fit->add_option("--csv-b", options->csvB, "a profile along b")
      ->check(korvalin::cli::ExistingFileCheck());
  fit->add_option("--out", options->out,
                  "write the fitted model here, for `tables make --model fitted --from-fit FILE`")
      ->check(korvalin::cli::NewFileCheck());
  auto* replace = fit->add_flag("--replace", options->force, "replace the --out file if it exists");
  // The alias writes the same field as --replace.
  korvalin::cli::AddFlagAlias(*fit, "--force", options->force, replace);
  fit->add_option(
         "--png", options->png,
         "write a residual map and the cut along the plane of incidence for each incidence to "
         "FILE-THETA-PHI.png (FILE less its .png)")
      ->check(korvalin::cli::NewFileCheck());
  // Giving any of these with profiles is refused by OptionProblem, using count() in the callback.
  const std::vector<CLI::Option*> conditioning = {
      fit->add_option(
             "--max-polar", options->maxPolar,
             "--csv: cull points farther than this from the surface normal, degrees (default 85)")
          ->check(CLI::Range(0.0, 180.0)),
      fit->add_option(
             "--exclude-cone", options->excludeCone,
             "--csv: exclude points within this many degrees of the incident beam (or, with "
             "--exclude-around specular, of the specular direction)")
          ->check(CLI::Range(0.0, 180.0)),
      fit->add_option(
             "--exclude-around", options->excludeAround,
             "beam (the direction the undeviated beam keeps, the default) or specular (the beam "
             "mirrored in the surface)")
          ->check(CLI::IsMember({"beam", "specular"})),
      fit->add_option(
             "--outliers", options->outliers,
             "--csv: reject points more than this many robust spreads (and a factor 1.25) from the "
             "median of their neighbours in azimuth")
          ->check(CLI::PositiveNumber),
      fit->add_option("--symmetry", options->symmetry,
                      "--csv in the ray frame: average each point with its images under isotropic, "
                      "bilateral "
                      "(alpha, -alpha) or quadrilateral (also 180 -+ alpha) symmetry; refused "
                      "where the data "
                      "contradict it")
          ->check(CLI::IsMember({"none", "isotropic", "bilateral", "quadrilateral"})),
  };
  korvalin::cli::AddJsonFlag(*fit, options->json);
  korvalin::cli::AddQuietFlag(*fit);
  // Runs after parsing; the exit status goes back through the captured reference.
  fit->callback([options, frame, quantity, conditioning, &status] {
    const bool conditioningGiven = std::any_of(conditioning.begin(), conditioning.end(),
                                               [](const CLI::Option* o) { return o->count() > 0; });
    status = korvalin::fit::RunFitCommand(*options, frame->count() > 0, quantity->count() > 0,
                                          conditioningGiven);
  });
}
