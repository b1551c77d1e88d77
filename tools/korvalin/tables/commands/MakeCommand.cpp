#include "korvalin/tables/commands/MakeCommand.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "storage/TableSetFiles.h"
#include "common/ToolLimits.h"
#include "common/Progress.h"
#include "korvalin/cli/OptionAliases.h"
#include "korvalin/cli/QuietFlag.h"
#include "common/SetFolderArgument.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/commands/MadeSetWriting.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::tables {
namespace {

// Cut fractions below this are rounding, not a loss worth a warning.
constexpr double CutWarningFraction = 1e-6;

// The record's key of each warning the model's source carried.
constexpr char WarningKey[] = "warning";

// The names of the ways entries are chosen, for --entries.
constexpr char LeastLossEntries[] = "least-loss";
constexpr char QuantileEntries[] = "quantiles";

// The options of `make`: the model with its options, how entries are chosen,
// the folder to write, and whether a set already there may be replaced.
struct MakeOptions {
  ModelChoice choice;
  std::string entries = LeastLossEntries;
  std::string out;
  bool replace = false;
  bool fidelity = false;
  bool json = false;
};

TableEntries EntriesNamed(const std::string& name) {
  return name == QuantileEntries ? TableEntries::Quantiles : TableEntries::LeastLoss;
}

// Warns about every node whose probability beyond 86 degrees was cut: one
// line when all nodes lost the same fraction.
void WarnAboutCutProbability(const std::vector<double>& cutFractions) {
  const bool anyCut = std::any_of(cutFractions.begin(), cutFractions.end(),
                                  [](double cut) { return cut >= CutWarningFraction; });
  if (!anyCut) return;
  const char* what =
      "of the probability lies beyond 86 degrees; it was cut and the rest renormalised";
  if (std::all_of(cutFractions.begin(), cutFractions.end(),
                  [&](double cut) { return cut == cutFractions[0]; })) {
    fmt::print(stderr, "warning: every table: {:.6f} {}\n", cutFractions[0], what);
    return;
  }
  for (int row = 0; row < TableCount; ++row)
    if (cutFractions[row] >= CutWarningFraction)
      fmt::print(stderr, "warning: table {}: {:.6f} {}\n", TableNumberOfRow(row), cutFractions[row],
                 what);
}

// Builds and writes the set, its fidelity measured with `measure` when asked
// for; the exit status.
int RunMake(const MakeOptions& options, const SetFidelityMeasure& measure) {
  if (ToolStatus folder = CheckFolderToWriteASetIn(options.out); !folder) {
    fmt::print(stderr, "korvalin tables make: {}\n", folder.error());
    return ExitBadInput;
  }
  const ToolResult<BuiltModel> made = ModelOfChoice(options.choice);
  if (!made) {
    fmt::print(stderr, "korvalin tables make: {}\n", made.error());
    return ExitBadInput;
  }
  for (const auto& note : made->notes) fmt::print(stderr, "note: {}\n", note);
  for (const auto& warning : made->warnings) fmt::print(stderr, "warning: {}\n", warning);
  for (const auto& warning : made->carriedWarnings) fmt::print(stderr, "warning: {}\n", warning);
  const TableSetBuild build = [&] {
    const ProgressTicker ticker("korvalin tables make: building the 35 tables");
    return BuildScatterTableSet(*made->model, EntriesNamed(options.entries), MachineCores());
  }();
  for (const auto& error : build.errors) fmt::print(stderr, "korvalin tables make: {}\n", error);
  if (!build.errors.empty()) return ExitBadInput;
  WarnAboutCutProbability(build.cutFractions);
  MadeModel model = MadeModelOfChoice(options.choice);
  model.entries = options.entries;
  model.facts = made->facts;
  for (const auto& warning : made->carriedWarnings) model.facts.emplace_back(WarningKey, warning);
  std::optional<MeasuredFidelity> measured;
  if (options.fidelity) {
    measured = measure.measure(*made->model, build.tables);
    model.fidelity = measured->record;
  }
  cli::Json document;
  const int status = WriteMadeSet(options.out, build.tables, model, options.replace,
                                  options.json ? &document : nullptr);
  if (status != ExitSuccess) return status;
  // Make judges where it measured the set, and where its source carried warnings (a fit's).
  std::optional<Verdict> verdict;
  if (measured) verdict = measured->verdict;
  if (!made->carriedWarnings.empty() && !verdict) verdict = Verdict("the set is written");
  for (const auto& warning : made->carriedWarnings) verdict->Add(Outcome::Warned, warning);
  if (options.json) {
    document["fidelity"] = measured ? measured->json : nullptr;
    if (verdict) {
      document["exit_status"] = verdict->exitStatus();
      document["passed"] = verdict->passed();
    }
    document["verdict"] = verdict ? VerdictJson(*verdict) : nullptr;
    cli::PrintJson(document);
  } else {
    if (measured)
      fmt::print("fidelity against the model, kept in the record: {}\n", measured->line);
    if (verdict) fmt::print("{}\n", ClosingLine(*verdict));
  }
  // The set is written whatever its verdict: a limit it exceeds, or a warning
  // its source carried, is the verdict's to say.
  return verdict ? verdict->exitStatus() : status;
}

}  // namespace

void AddMakeCommand(CLI::App& tables, int& status, SetFidelityMeasure measure) {
  auto* make = tables.add_subcommand("make", "Write the 35 table files of a scattering model");
  auto options = std::make_shared<MakeOptions>();
  AddModelOptions(*make, options->choice);
  make->add_option("--entries", options->entries,
                   "least-loss: the entries that bring what the library draws closest to the model "
                   "(polar entries for the least W1 of G plus halo light, azimuth rows from the "
                   "edge of a lobe); "
                   "quantiles: every entry the exact quantile at its probability")
      ->check(CLI::IsMember({LeastLossEntries, QuantileEntries}))
      ->capture_default_str();
  auto* folder =
      make->add_option("--tables", options->out, "directory that receives QVX/ (required)");
  auto* oldName = cli::AddOptionAlias(*make, "--out", options->out, folder);
  make->add_flag("--replace", options->replace,
                 "replace the table set already in the directory; it stays whole until the new "
                 "one is complete");
  make->add_flag("--fidelity", options->fidelity,
                 "measure the set against its model as `tables fidelity` does (the worst over the "
                 "35 nodes) and keep the figures in the set's record");
  const std::vector<CLI::Option*> limits = measure.addLimits(*make);
  cli::AddJsonFlag(*make, options->json);
  cli::AddQuietFlag(*make);
  make->footer(DataRules());
  make->callback([make, options, folder, oldName, limits, measure = std::move(measure), &status] {
    if (folder->count() + oldName->count() == 0) {
      fmt::print(stderr,
                 "korvalin tables make: --tables is required: the folder to write the set into\n");
      status = ExitBadInput;
      return;
    }
    for (const CLI::Option* limit : limits)
      if (limit->count() > 0 && !options->fidelity) {
        fmt::print(stderr, "korvalin tables make: {} judges the set's fidelity: give --fidelity\n",
                   limit->get_name());
        status = ExitBadInput;
        return;
      }
    NoteGivenOptions(*make, options->choice);
    status = RunMake(*options, measure);
  });
}

}  // namespace korvalin::tables
