/*
 * Registers `tables fidelity`, which measures how far the library's draws from a table set lie
 * from the target model the set was made for. RunFidelity checks the --node numbers first, then
 * builds the model and reads the loadable set. It passes both to MeasureSetFidelity, whose
 * per-node listener advances a progress bar and writes a picture for each node. Afterwards it
 * reports the per-node figures and the worst of them, as text or as one JSON document, and the
 * exit status comes from the verdict of the worst figures against the limits.
 */
#include "korvalin/fidelity/FidelityCommand.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "common/PicturePaths.h"
#include "common/Progress.h"
#include "korvalin/cli/QuietFlag.h"
#include "common/SetFolderArgument.h"
#include "common/TableSetRead.h"
#include "korvalin/tables/commands/TargetAgainstRecord.h"
#include "common/ToolLimits.h"
#include "korvalin/cli/PathChecks.h"
#include "korvalin/fidelity/FidelityJson.h"
#include "korvalin/fidelity/FidelityLimits.h"
#include "korvalin/fidelity/FidelityPicture.h"
#include "korvalin/fidelity/FidelityReport.h"
#include "korvalin/tables/models/ModelRegistry.h"

namespace korvalin::fidelity {
namespace {

struct FidelityOptions {
  std::string directory;
  tables::ModelChoice choice;
  std::vector<int> nodes;
  std::string png;
  FidelityLimits limits;
  bool json = false;
};

void ReportError(const std::string& message) {
  fmt::print(stderr, "korvalin tables fidelity: {}\n", message);
}

// The chosen table numbers, or every node in load order when none is chosen.
std::vector<int> ChosenNodes(const std::vector<int>& chosen) {
  // An explicit list is kept as given, duplicates and order included.
  if (!chosen.empty()) return chosen;
  std::vector<int> all;
  for (int row = 0; row < TableCount; ++row) all.push_back(TableNumberOfRow(row));
  return all;
}

// The hundreds give the polar node and the last two digits the azimuth node, both counted from 1:
// 305 gives a = 3 and b = 5. Zero or negative numbers fail on a.
bool IsTableNumber(int number) {
  const int a = number / 100;
  const int b = number % 100;
  return a >= 1 && a <= PolarNodeCount && b >= 1 && b <= AzimuthNodeCount;
}

// The picture of a node: `png` itself for one node, else with -NNN before its extension.
std::string PicturePath(const std::string& png, int tableNumber, bool several) {
  return several ? PicturePathOf(png, std::to_string(tableNumber)) : png;
}

int RunFidelity(const FidelityOptions& options) {
  // Node numbers are checked before any model is built or tables read, so a typo fails at once.
  for (const int number : options.nodes)
    if (!IsTableNumber(number)) {
      ReportError(
          fmt::format("--node {}: not a table number (101 to 107, 201 to 207, ... 507)", number));
      return ExitBadInput;
    }
  const ToolResult<tables::BuiltModel> made = tables::ModelOfChoice(options.choice);
  if (!made) {
    ReportError(made.error());
    return ExitBadInput;
  }
  for (const auto& warning : made->warnings) fmt::print(stderr, "warning: {}\n", warning);
  const ToolResult<std::string> folder = SetFolderArgument(options.directory);
  if (!folder) {
    ReportError(folder.error());
    return ExitBadInput;
  }
  const auto read = ReadLoadableTableSet(*folder);
  if (!read) {
    ReportError(read.error());
    return ExitBadInput;
  }
  const std::vector<ScatterTable>* set = &read->tables;
  // Disagreements between the chosen target and the set's record are only noted, never fatal; the
  // list also goes into the JSON document.
  const std::vector<std::string> contradictions =
      tables::TargetContradictions(options.choice, read->record);
  const std::string contradiction = tables::ContradictionNote(contradictions, read->record);
  if (!contradiction.empty()) fmt::print(stderr, "note: {}\n", contradiction);

  const std::vector<int> nodes = ChosenNodes(options.nodes);
  const std::string target = TargetText(options.choice);
  // The header is left out in JSON mode so that stdout holds only the JSON document.
  if (!options.json) fmt::print("tables {} against {}\n", options.directory, target);
  // Holds the first picture failure: after one, the listener stops drawing but still advances the
  // bar, and the failure is reported once measuring ends.
  ToolStatus drawn = Done{};
  ProgressBar bar(fmt::format("korvalin tables fidelity: measuring {} node{}", nodes.size(),
                              nodes.size() == 1 ? "" : "s"));
  std::size_t measured = 0;
  const NodeListener drawPicture = [&](const tables::IncidenceNode& node,
                                       const TablesScatter& scatter, const TargetScatter& wanted,
                                       const FidelityFigures& figures) {
    bar.Show(++measured, nodes.size());
    if (options.png.empty() || !drawn) return;
    // The last polar quantile of this node's own table, found through the set by table number and
    // passed to the picture.
    const double lastEntry =
        (*set)[TableRowOfNumber(node.tableNumber)].PolarQuantiles[PolarQuantileCount - 1];
    drawn = WriteFidelityPicture(PicturePath(options.png, node.tableNumber, nodes.size() > 1),
                                 fmt::format("{} against {}", options.directory, target),
                                 node.tableNumber, scatter, wanted, figures, lastEntry);
  };
  KeepFreedMemory();
  const std::vector<NodeFigures> figures =
      MeasureSetFidelity(*made->model, *set, nodes, MachineCores(), drawPicture);
  // A failed picture makes the run bad input even though every figure was measured.
  if (!drawn) {
    ReportError(drawn.error());
    return ExitBadInput;
  }
  const WorstFigures worst = WorstOf(figures);
  const Verdict verdict = FidelityVerdictOf(worst, options.limits);
  if (options.json) {
    cli::PrintJson(
        FidelityDocument(options.directory, target, figures, worst, verdict, contradictions));
  } else {
    for (const NodeFigures& node : figures) fmt::print("{}\n", NodeLine(node));
    fmt::print("{}\n", WorstLine(worst, figures.size()));
    fmt::print("{}\n", ClosingLine(verdict));
  }
  // The exit code comes from the verdict, so limits exceeded show in the status in both text and
  // JSON modes.
  return verdict.exitStatus();
}

}  // namespace

void AddFidelityCommand(CLI::App& tables, int& status) {
  auto* fidelity = tables.add_subcommand(
      "fidelity",
      "Measure how far what the library draws from a set lies from the target it was made for");
  auto options = std::make_shared<FidelityOptions>();
  // The directory may be given by position or as --tables.
  fidelity->add_option("DIR,--tables", options->directory, "directory that holds QVX/")->required();
  tables::AddModelOptions(*fidelity, options->choice);
  fidelity->add_option("--node", options->nodes,
                       "Table number of a node to measure (repeatable); all 35 if none");
  fidelity
      ->add_option(
          "--png", options->png,
          "Write the picture of each node here (with -NNN before the extension for several)")
      ->check(cli::NewFileCheck());
  AddFidelityLimits(*fidelity, options->limits);
  cli::AddJsonFlag(*fidelity, options->json);
  cli::AddQuietFlag(*fidelity);
  fidelity->footer(tables::DataRules());
  // The options actually given are noted on the choice before the run uses it.
  fidelity->callback([fidelity, options, &status] {
    tables::NoteGivenOptions(*fidelity, options->choice);
    status = RunFidelity(*options);
  });
}

}  // namespace korvalin::fidelity
