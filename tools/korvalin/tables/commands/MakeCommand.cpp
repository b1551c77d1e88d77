#include "korvalin/tables/commands/MakeCommand.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "common/TableSetFiles.h"
#include "korvalin/tables/commands/MadeSetWriting.h"
#include "korvalin/tables/models/AnalyticModels.h"
#include "korvalin/tables/data/MeasuredCsv.h"
#include "korvalin/tables/models/ProfileModel.h"
#include "korvalin/tables/builder/QuantileBuilder.h"

namespace korvalin::tables {
namespace {

// Cut fractions below this are rounding, not a loss worth a warning.
constexpr double CutWarningFraction = 1e-6;

// The rules of the data models, for --help.
constexpr char MakeRules[] = R"(Rules of the data models:
  profile   A CSV of angle,intensity lines (header optional): angles increasing within
            [-180, 180], intensities finite, not negative, not all 0. A curve from 0 up
            is one-sided and symmetric about the axis; one from below 0 is two-sided and
            kept as measured. Linear between samples, 0 beyond the ends. Curve A lies
            along a (positive at alpha 0), curve B along b (positive at alpha 90).
            --between elliptical scales the curves by their half widths at half maximum
            and warns when their shapes differ by more than 10% of the peak.
  measured  One grid of two angles per incidence (theta_in in [0, 90), phi_in in
            [0, 360)), bilinear between samples. Without --extend every incidence is a
            node and every node has data. With it, a node keeps its own data; others
            take the two measured incidences nearest in theta_in below and above,
            carried by the rule and interpolated in theta_in. A BSDF is carried as it is
            and multiplied by |cos theta_s| where it lands.
A file that breaks a rule gets a message naming the file and line, and no files.)";

// Each model with the options it needs, all of them required, and those it may take.
struct ModelDescription {
  const char* name;
  std::vector<const char*> options;
  std::vector<const char*> optional = {};
};

const std::vector<ModelDescription>& ModelDescriptions() {
  static const std::vector<ModelDescription> models = {
      {"gaussian", {"--fwhm"}},
      {"elliptical", {"--fwhm-a", "--fwhm-b"}},
      {"tophat", {"--half-angle"}},
      {"abg", {"--A", "--B", "--g"}},
      {"measured", {"--csv"}, {"--extend", "--quantity", "--frame"}},
      {"profile", {"--csv-a"}, {"--csv-b", "--between"}},
  };
  return models;
}

// True when the list holds the option.
bool Holds(const std::vector<const char*>& options, const std::string& option) {
  return std::find(options.begin(), options.end(), option) != options.end();
}

// A message naming the first option that is missing for the model or given
// without belonging to it; empty when the options fit the model.
std::string OptionMismatch(const ModelDescription& model, const std::set<std::string>& given) {
  for (const auto& option : given)
    if (!Holds(model.options, option) && !Holds(model.optional, option))
      return fmt::format("{} does not apply to --model {}", option, model.name);
  for (const char* option : model.options)
    if (!given.count(option)) return fmt::format("--model {} needs {}", model.name, option);
  return {};
}

// The measured model of a CSV file under the rules of the options, or its problems.
ModelOrError MeasuredModelOfCsv(const MakeOptions& options) {
  MeasuredRules rules;
  rules.frame = options.frame == "surface" ? DataFrame::Surface : DataFrame::Ray;
  rules.quantity = options.quantity == "bsdf" ? Quantity::Bsdf : Quantity::Intensity;
  rules.extension = options.extend == "ray-frame"           ? Extension::RayFrame
                    : options.extend == "direction-cosines" ? Extension::DirectionCosines
                                                            : Extension::None;
  MeasuredCsvReading reading = ReadMeasuredCsv(options.csv, rules.frame);
  if (!reading.errors.empty()) return {nullptr, JoinedProblems(reading.errors)};
  return MakeMeasuredModel(std::move(reading.incidences), rules, options.csv);
}

// The profile model of one or two curves, or the problems of their files.
ModelOrError ProfileModelOfCsv(const MakeOptions& options) {
  if (!options.csvB.empty() && options.between.empty())
    return {nullptr, "--csv-b needs --between separable or --between elliptical"};
  if (options.csvB.empty() && !options.between.empty()) return {nullptr, "--between needs --csv-b"};
  ProfileReading a = ReadProfileCsv(options.csvA);
  if (!a.errors.empty()) return {nullptr, JoinedProblems(a.errors)};
  if (options.csvB.empty()) return MakeProfileModel(std::move(a.curve));
  ProfileReading b = ReadProfileCsv(options.csvB);
  if (!b.errors.empty()) return {nullptr, JoinedProblems(b.errors)};
  const Between between = options.between == "elliptical" ? Between::Elliptical : Between::Separable;
  return MakeProfileModel(std::move(a.curve), std::move(b.curve), between);
}

// Warns about every node whose probability beyond 86 degrees was cut: one
// line when all nodes lost the same fraction.
void WarnAboutCutProbability(const std::vector<double>& cutFractions) {
  const bool anyCut = std::any_of(cutFractions.begin(), cutFractions.end(),
                                  [](double cut) { return cut >= CutWarningFraction; });
  if (!anyCut) return;
  const char* what = "of the probability lies beyond 86 degrees; it was cut and the rest renormalised";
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
  for (const auto& warning : made.warnings) fmt::print(stderr, "warning: {}\n", warning);
  const TableSetBuild build = BuildScatterTableSet(*made.model);
  for (const auto& error : build.errors) fmt::print(stderr, "korvalin tables make: {}\n", error);
  if (!build.errors.empty()) return 1;
  WarnAboutCutProbability(build.cutFractions);
  MadeModel described{options.model, {}, {}};
  for (const auto& [option, path] : {std::pair{"--csv", options.csv}, {"--csv-a", options.csvA},
                                     {"--csv-b", options.csvB}})
    if (!path.empty()) described.inputFiles.push_back({option, path});
  return WriteMadeSet(options.out, build.tables, described, options.replace);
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
  if (model == models.end()) return {nullptr, fmt::format("unknown model {}", options.model)};
  if (auto mismatch = OptionMismatch(*model, options.given); !mismatch.empty())
    return {nullptr, mismatch};
  const std::string name = model->name;
  if (name == "gaussian") return MakeGaussianModel(options.fwhm);
  if (name == "elliptical") return MakeEllipticalModel(options.fwhmA, options.fwhmB);
  if (name == "tophat") return MakeTopHatModel(options.halfAngle);
  if (name == "abg") return MakeAbgModel(options.abgA, options.abgB, options.abgG);
  if (name == "profile") return ProfileModelOfCsv(options);
  return MeasuredModelOfCsv(options);
}

void AddMakeCommand(CLI::App& tables, int& status) {
  auto* make = tables.add_subcommand("make", "Write the 35 table files of a scattering model");
  auto options = std::make_shared<MakeOptions>();
  make->add_option("--model", options->model, "gaussian, elliptical, tophat, abg, measured or profile")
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
      make->add_option("--csv", options->csv,
                       "measured: theta_in,phi_in,polar,azimuth,value (theta_in,phi_in,theta_s,phi_s,value "
                       "with --frame surface)"),
      make->add_option("--extend", options->extend,
                       "measured: carry the measured incidences to nodes without data of their own, "
                       "interpolated in theta_in between the two nearest: ray-frame (the same pattern "
                       "in G and alpha) or direction-cosines (the same pattern in beta - beta0, cut "
                       "outside the unit disc)")
          ->check(CLI::IsMember({"ray-frame", "direction-cosines"})),
      make->add_option("--quantity", options->quantity,
                       "measured: intensity (per solid angle, the default) or bsdf (multiplied by "
                       "|cos theta_s| where it lands)")
          ->check(CLI::IsMember({"intensity", "bsdf"})),
      make->add_option("--frame", options->frame,
                       "measured: ray (G and alpha about the incident ray, the default) or surface "
                       "(theta_s from the normal, phi_s from +x)")
          ->check(CLI::IsMember({"ray", "surface"})),
      make->add_option("--csv-a", options->csvA,
                       "profile: angle,intensity along a (alpha = 0 positive); one curve alone is "
                       "the pattern at every azimuth; angles 0...max are taken as symmetric, "
                       "-max...+max kept as measured"),
      make->add_option("--csv-b", options->csvB, "profile: angle,intensity along b (alpha = 90 positive)"),
      make->add_option("--between", options->between,
                       "profile with two curves: separable (Ia(G cos alpha) Ib(G sin alpha)) or "
                       "elliptical (one shape stretched over the ellipse of their half widths)")
          ->check(CLI::IsMember({"separable", "elliptical"})),
  };
  make->add_option("--out", options->out, "directory that receives QVX/")->required();
  make->add_flag("--replace", options->replace,
                 "replace the set already in the directory (it is replaced whole, in one step)");
  make->footer(MakeRules);
  make->callback([options, modelOptions, &status] {
    for (const auto* option : modelOptions)
      if (option->count() > 0) options->given.insert("--" + option->get_single_name());
    status = RunMake(*options);
  });
}

}  // namespace korvalin::tables
