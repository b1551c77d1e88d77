/*
 * Implements `tables make`. Command-line values are collected into a shared MakeOptions, and the
 * callback records which model options the user set. ModelOfOptions checks those against the
 * chosen model's required set and builds the model, reading a CSV for the measured one. RunMake
 * builds the table set, warns about cut probability and writes the files. Every failure prints a
 * message prefixed with the command name and yields exit status 1.
 */
#include "korvalin/tables/MakeCommand.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "common/TableSetFiles.h"
#include "korvalin/tables/AnalyticModels.h"
#include "korvalin/tables/MeasuredCsv.h"
#include "korvalin/tables/QuantileBuilder.h"

namespace korvalin::tables {
namespace {

// Cut fractions below this are rounding, not a loss worth a warning.
constexpr double CutWarningFraction = 1e-6;
// CSV problems printed before the rest are only counted.
constexpr std::size_t MaxCsvErrorsReported = 20;

// Each model with the options it needs, all of them required.
struct ModelDescription {
  const char* name;
  std::vector<const char*> options;
};

// Built once on first call. ModelNames feeds this list to CLI::IsMember and ModelOfOptions
// searches it. A name that has no branch in ModelOfOptions falls through to the measured model.
const std::vector<ModelDescription>& ModelDescriptions() {
  static const std::vector<ModelDescription> models = {
      {"gaussian", {"--fwhm"}},
      {"elliptical", {"--fwhm-a", "--fwhm-b"}},
      {"tophat", {"--half-angle"}},
      {"abg", {"--A", "--B", "--g"}},
      {"measured", {"--csv"}},
  };
  return models;
}

// A message naming the first option that is missing for the model or given
// without belonging to it; empty when the options fit the model.
std::string OptionMismatch(const ModelDescription& model, const std::set<std::string>& given) {
  // Stray options are checked before missing ones, so with both kinds present the message names a
  // stray one. The given options are a std::set, so the option reported is the smallest by string
  // order.
  const auto& own = model.options;
  for (const auto& option : given)
    if (std::find(own.begin(), own.end(), option) == own.end())
      return fmt::format("{} does not apply to --model {}", option, model.name);
  for (const char* option : own)
    if (!given.count(option)) return fmt::format("--model {} needs {}", model.name, option);
  return {};
}

// The measured model of a CSV file, or its problems, the first few in full.
ModelOrError MeasuredModelOfCsv(const std::string& path) {
  // The grids are used only when the reading has no errors at all.
  MeasuredCsvReading reading = ReadMeasuredCsv(path);
  if (reading.errors.empty()) return MakeMeasuredModel(std::move(reading.grids));
  std::string message;
  // For example, with 25 problems the first 20 are joined by newlines and a last line says "...
  // and 5 more problems".
  for (std::size_t e = 0; e < reading.errors.size() && e < MaxCsvErrorsReported; ++e)
    message += (e ? "\n" : "") + reading.errors[e];
  if (reading.errors.size() > MaxCsvErrorsReported)
    message += fmt::format("\n... and {} more problems", reading.errors.size() - MaxCsvErrorsReported);
  return {nullptr, message};
}

// Warns about every node whose probability beyond 86 degrees was cut: one
// line when all nodes lost the same fraction.
void WarnAboutCutProbability(const std::vector<double>& cutFractions) {
  // Fractions below CutWarningFraction count as rounding; if no node reaches it, nothing is
  // printed.
  const bool anyCut = std::any_of(cutFractions.begin(), cutFractions.end(),
                                  [](double cut) { return cut >= CutWarningFraction; });
  if (!anyCut) return;
  const char* what = "of the probability lies beyond 86 degrees; it was cut and the rest renormalised";
  // The equality test is exact. One line is printed only if every node lost exactly the same
  // fraction. The per-row loop below indexes cutFractions up to TableCount, so it must have that
  // many entries.
  if (std::all_of(cutFractions.begin(), cutFractions.end(),
                  [&](double cut) { return cut == cutFractions[0]; })) {
    fmt::print(stderr, "warning: every table: {:.6f} {}\n", cutFractions[0], what);
    return;
  }
  for (int row = 0; row < TableCount; ++row)
    if (cutFractions[row] >= CutWarningFraction)
      fmt::print(stderr, "warning: table {}: {:.6f} {}\n", TableNumberOfRow(row), cutFractions[row], what);
}

// Builds and writes the set; the exit status.
int RunMake(const MakeOptions& options) {
  const ModelOrError made = ModelOfOptions(options);
  if (!made.model) {
    fmt::print(stderr, "korvalin tables make: {}\n", made.error);
    return 1;
  }
  const TableSetBuild build = BuildScatterTableSet(*made.model);
  for (const auto& error : build.errors) fmt::print(stderr, "korvalin tables make: {}\n", error);
  // Every build error is printed before failing. The cut warnings appear only for a build that
  // succeeded, and before anything is written.
  if (!build.errors.empty()) return 1;
  WarnAboutCutProbability(build.cutFractions);
  // A returned message means the write failed.
  if (const auto failure = WriteScatterTableSet(options.out, build.tables)) {
    fmt::print(stderr, "korvalin tables make: {}\n", *failure);
    return 1;
  }
  fmt::print("wrote {} tables of model {}: {} to {}\n", TableCount, options.model,
             *TableFilePath(options.out, TableNumberOfRow(0)),
             *TableFilePath(options.out, TableNumberOfRow(TableCount - 1)));
  return 0;
}

}  // namespace

std::vector<std::string> ModelNames() {
  std::vector<std::string> names;
  for (const auto& model : ModelDescriptions()) names.push_back(model.name);
  return names;
}

ModelOrError ModelOfOptions(const MakeOptions& options) {
  const auto& models = ModelDescriptions();
  const auto model = std::find_if(models.begin(), models.end(),
                                  [&](const ModelDescription& m) { return options.model == m.name; });
  // Unknown names are rejected here independently of the CLI::IsMember check in AddMakeCommand.
  if (model == models.end()) return {nullptr, fmt::format("unknown model {}", options.model)};
  if (auto mismatch = OptionMismatch(*model, options.given); !mismatch.empty())
    return {nullptr, mismatch};
  const std::string name = model->name;
  if (name == "gaussian") return MakeGaussianModel(options.fwhm);
  if (name == "elliptical") return MakeEllipticalModel(options.fwhmA, options.fwhmB);
  if (name == "tophat") return MakeTopHatModel(options.halfAngle);
  if (name == "abg") return MakeAbgModel(options.abgA, options.abgB, options.abgG);
  // Only the measured model reaches this line, because the four analytic names return above.
  return MeasuredModelOfCsv(options.csv);
}

void AddMakeCommand(CLI::App& tables, int& status) {
  auto* make = tables.add_subcommand("make", "Write the 35 table files of a scattering model");
  // Held by shared pointer because the callback, which runs after this function returns, must keep
  // the options CLI11 writes into alive.
  auto options = std::make_shared<MakeOptions>();
  make->add_option("--model", options->model, "gaussian, elliptical, tophat, abg or measured")
      ->required()
      ->check(CLI::IsMember(ModelNames()));
  std::vector<CLI::Option*> modelOptions = {
      make->add_option("--fwhm", options->fwhm, "gaussian: full width at half maximum, degrees"),
      make->add_option("--fwhm-a", options->fwhmA, "elliptical: full width toward a, degrees"),
      make->add_option("--fwhm-b", options->fwhmB, "elliptical: full width toward b, degrees"),
      make->add_option("--half-angle", options->halfAngle, "tophat: half-angle of the cone, degrees"),
      make->add_option("--A", options->abgA, "abg: A"),
      make->add_option("--B", options->abgB, "abg: B"),
      make->add_option("--g", options->abgG, "abg: g"),
      make->add_option("--csv", options->csv, "measured: theta_in,phi_in,polar,azimuth,value"),
  };
  make->add_option("--out", options->out, "directory that receives QVX/")->required();
  // status is captured by reference, so it must outlive parsing; main's status variable does.
  make->callback([options, modelOptions, &status] {
    for (const auto* option : modelOptions)
      if (option->count() > 0) options->given.insert("--" + option->get_single_name());
    status = RunMake(*options);
  });
}

}  // namespace korvalin::tables
