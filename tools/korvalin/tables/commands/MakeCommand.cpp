#include "korvalin/tables/commands/MakeCommand.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "common/TableSetFiles.h"
#include "common/ToolLimits.h"
#include "korvalin/tables/builder/QuantileBuilder.h"
#include "korvalin/tables/commands/MadeSetWriting.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::tables {
namespace {

// Cut fractions below this are rounding, not a loss worth a warning.
constexpr double CutWarningFraction = 1e-6;

// The options of `make`: the model with its options, the folder to write,
// and whether a set already there may be replaced.
struct MakeOptions {
  ModelChoice choice;
  std::string out;
  bool replace = false;
};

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
  const ModelOrError made = ModelOfChoice(options.choice);
  if (!made.model) {
    fmt::print(stderr, "korvalin tables make: {}\n", made.error);
    return ExitBadInput;
  }
  for (const auto& note : made.notes) fmt::print(stderr, "note: {}\n", note);
  for (const auto& warning : made.warnings) fmt::print(stderr, "warning: {}\n", warning);
  const TableSetBuild build = BuildScatterTableSet(*made.model);
  for (const auto& error : build.errors) fmt::print(stderr, "korvalin tables make: {}\n", error);
  if (!build.errors.empty()) return ExitBadInput;
  WarnAboutCutProbability(build.cutFractions);
  return WriteMadeSet(options.out, build.tables, MadeModelOfChoice(options.choice), options.replace);
}

}  // namespace

void AddMakeCommand(CLI::App& tables, int& status) {
  auto* make = tables.add_subcommand("make", "Write the 35 table files of a scattering model");
  auto options = std::make_shared<MakeOptions>();
  AddModelOptions(*make, options->choice);
  make->add_option("--out", options->out, "directory that receives QVX/")->required();
  make->add_flag("--replace", options->replace,
                 "replace the table set already in the directory; it stays whole until the new "
                 "one is complete");
  make->footer(DataRules());
  make->callback([make, options, &status] {
    NoteGivenOptions(*make, options->choice);
    status = RunMake(*options);
  });
}

}  // namespace korvalin::tables
