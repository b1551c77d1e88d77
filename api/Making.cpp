// Sets made from a model, from measured samples, and measured against their
// target: the builder, the writer and the fidelity of `korvalin tables`.
#include <memory>

#include "ApiCall.h"
#include "MeasuredSamples.h"
#include "ModelOptions.h"
#include "SetHandle.h"
#include "common/ToolLimits.h"
#include "korvalin/fidelity/FidelityJson.h"
#include "korvalin/fidelity/FidelityLimits.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/commands/MadeSetWriting.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/models/MeasuredModel.h"
#include "storage/Sha256.h"

namespace korvalin::api {
namespace {

// The entries `tables make` chooses unless told otherwise.
constexpr char DefaultEntries[] = "least-loss";

// The model's tables written as a set, with the notes and warnings met on the
// way beside make's own document.
std::string WriteSet(const std::string& folder, const tables::BuiltModel& made,
                     tables::MadeModel model, bool replace) {
  const tables::TableSetBuild build =
      tables::BuildScatterTableSet(*made.model, tables::TableEntries::LeastLoss, MachineCores());
  if (!build.errors.empty())
    throw ApiFailure{KORVALIN_ERROR_INPUT, tables::JoinedProblems(build.errors)};
  model.entries = DefaultEntries;
  model.facts = made.facts;
  std::vector<std::string> notes = made.notes;
  cli::Json document =
      ValueOrRefuse(tables::WriteMadeSetDocument(folder, build.tables, model, replace, notes));
  // As make without --fidelity says it: nothing measured, no verdict.
  document["fidelity"] = nullptr;
  document["verdict"] = nullptr;
  document["notes"] = notes;
  document["warnings"] = made.warnings;
  return cli::JsonText(document);
}

// The options of the measured model the samples stand in for, as its record lists them.
tables::MadeModel MeasuredModelOf(const std::string& extension, const korvalin_samples& samples) {
  tables::MadeModel model;
  model.name = "measured";
  model.options = {{"--extend", extension == "none" ? "" : extension},
                   {"--quantity", samples.quantity ? samples.quantity : "intensity"},
                   {"--frame", samples.frame ? samples.frame : "ray"}};
  return model;
}

// What the record keeps of samples that came in arrays, not in a file: their
// count and the SHA-256 of the five columns' doubles, column after column.
std::vector<NamedValue> SampleFacts(const korvalin_samples& samples) {
  Sha256 digest;
  for (const double* column :
       {samples.theta_in, samples.phi_in, samples.polar, samples.azimuth, samples.value})
    digest.Add(std::string_view(reinterpret_cast<const char*>(column),
                                samples.count * sizeof(double)));
  return {{"samples", std::to_string(samples.count)},
          {"samples sha256", digest.HexDigest().value_or("unknown")}};
}

tables::Extension ExtensionNamed(const std::string& name) {
  if (name == "none") return tables::Extension::None;
  if (name == "ray-frame") return tables::Extension::RayFrame;
  if (name == "direction-cosines") return tables::Extension::DirectionCosines;
  RefuseArgument("extension \"" + name + "\": expected none, ray-frame or direction-cosines");
}

}  // namespace
}  // namespace korvalin::api

using namespace korvalin;
using namespace korvalin::api;

extern "C" {

korvalin_status korvalin_make(const char* model_options, const char* folder, int replace,
                              char** json) {
  return Guarded([&] {
    const std::string text = RequiredText(model_options, "model_options");
    const std::string out = RequiredText(folder, "folder");
    Required(json, "json");
    const tables::ModelChoice choice = ValueOrRefuse(ChoiceOfOptions(text));
    const tables::BuiltModel made = ValueOrRefuse(tables::ModelOfChoice(choice));
    *json = CopyForCaller(WriteSet(out, made, tables::MadeModelOfChoice(choice), replace != 0));
  });
}

korvalin_status korvalin_make_measured(const korvalin_samples* samples, const char* extension,
                                       const char* folder, int replace, char** json) {
  return Guarded([&] {
    const korvalin_samples& given = *Required(samples, "samples");
    const std::string extend = extension ? extension : "none";
    const std::string out = RequiredText(folder, "folder");
    Required(json, "json");
    tables::MeasuredRules rules;
    rules.extension = ExtensionNamed(extend);
    const SampleRules sampleRules = RulesOfSamples(given);
    rules.frame = sampleRules.frame;
    rules.quantity = sampleRules.quantity;
    tables::ScanGrids grids = GridsOfArrays(given, sampleRules, tables::MissingCells::Refuse);
    tables::BuiltModel made =
        ValueOrRefuse(tables::MakeMeasuredModel(std::move(grids.incidences), rules, SamplesName));
    made.notes.insert(made.notes.begin(), grids.notes.begin(), grids.notes.end());
    const std::vector<NamedValue> facts = SampleFacts(given);
    made.facts.insert(made.facts.begin(), facts.begin(), facts.end());
    *json = CopyForCaller(WriteSet(out, made, MeasuredModelOf(extend, given), replace != 0));
  });
}

korvalin_status korvalin_set_fidelity(const korvalin_set* set, const char* target, char** json) {
  return Guarded([&] {
    const korvalin_set& open = OpenSet(set);
    const std::string text = RequiredText(target, "target");
    Required(json, "json");
    const tables::ModelChoice choice = ValueOrRefuse(ChoiceOfOptions(text));
    const tables::BuiltModel made = ValueOrRefuse(tables::ModelOfChoice(choice));
    std::vector<int> nodes;
    for (int row = 0; row < TableCount; ++row) nodes.push_back(TableNumberOfRow(row));
    const std::vector<fidelity::NodeFigures> figures =
        fidelity::MeasureSetFidelity(*made.model, open.tables, nodes, MachineCores());
    const fidelity::WorstFigures worst = fidelity::WorstOf(figures);
    const Verdict verdict = fidelity::FidelityVerdictOf(worst, {});
    *json = CopyForCaller(cli::JsonText(fidelity::FidelityDocument(
        open.folder, fidelity::TargetText(choice), figures, worst, verdict)));
  });
}

}  // extern "C"
