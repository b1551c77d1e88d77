/*
 * Registers and runs `tables show`. AddShowCommand binds the options into a shared ShowOptions
 * that its callback keeps alive. The callback refuses --max-rms without --compare and then calls
 * RunShow. RunShow checks the node number and the folder, reads the set with its diagnostics, and
 * stops on errors. It then hands off to the comparison, or summarises the tables and may draw a
 * picture of one table or of all of them. With --json the document is printed only once complete,
 * while errors go to stderr in either mode.
 */
#include "korvalin/tables/commands/ShowCommand.h"

#include <cstdio>
#include <memory>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "common/TableSetCheck.h"
#include "common/Progress.h"
#include "korvalin/cli/PathChecks.h"
#include "korvalin/cli/QuietFlag.h"
#include "common/SetFolderArgument.h"
#include "common/ToolLimits.h"
#include "korvalin/tables/commands/SetRecordPrinting.h"
#include "korvalin/tables/commands/ShowComparison.h"
#include "korvalin/tables/commands/TablePicture.h"
#include "korvalin/tables/commands/TableSummary.h"

namespace korvalin::tables {
namespace {

struct ShowOptions {
  std::string directory;
  int node = 0;  // 0: every table
  std::string png;
  std::string compare;
  std::string cut = "a";
  std::string quantity = "intensity";
  std::string anglesIn;  // empty: not said
  double snap = DefaultSnapTolerance;
  std::optional<double> maxRms;  // percent of the peak, over the lobe
  bool json = false;
};

// True for one of the 35 table numbers.
bool IsTableNumber(int number) {
  // The hundreds give the polar node and the units the azimuth node: 305 gives a = 3 and b = 5,
  // valid only when both lie within the node counts.
  const int a = number / 100;
  const int b = number % 100;
  return a >= 1 && a <= PolarNodeCount && b >= 1 && b <= AzimuthNodeCount;
}

void PrintSummaryHeader() {
  // The widths here match PrintSummaryLine, so each header sits over its column.
  fmt::print("{:>5} {:>8} {:>6} {:>9} {:>9} {:>9} {:>9} {:>6} {:>9}\n", "table", "theta_in",
             "phi_in", "median G", "90% G", "spread a", "spread b", "a/b", "kept");
}

// A table's figures as JSON, in the units the text prints.
cli::Json SummaryJson(int row, const TableSummary& s) {
  // The row encodes the incidence: row / AzimuthNodeCount is the polar node and row %
  // AzimuthNodeCount the azimuth node, so row AzimuthNodeCount + 2 gives one PolarNodeSpacing and
  // two AzimuthNodeSpacing.
  return {{"table", TableNumberOfRow(row)},
          {"theta_in_deg", PolarNodeSpacing * (row / AzimuthNodeCount)},
          {"phi_in_deg", AzimuthNodeSpacing * (row % AzimuthNodeCount)},
          {"median_polar_deg", s.medianPolar},
          {"polar90_deg", s.polar90},
          {"spread_a_deg", s.spreadA},
          {"spread_b_deg", s.spreadB},
          {"spread_ratio", s.spreadA / s.spreadB},
          {"kept", s.spareValue}};
}

void PrintSummaryLine(int row, const TableSummary& s) {
  fmt::print("{:>5} {:>8g} {:>6g} {:>9.4f} {:>9.4f} {:>9.4f} {:>9.4f} {:>6.3f} {:>9.6f}\n",
             TableNumberOfRow(row), PolarNodeSpacing * (row / AzimuthNodeCount),
             AzimuthNodeSpacing * (row % AzimuthNodeCount), s.medianPolar, s.polar90, s.spreadA,
             s.spreadB, s.spreadA / s.spreadB, s.spareValue);
}

int RunShow(const ShowOptions& options) {
  // The number is checked before the set is read, so a bad --node fails without reading anything.
  if (options.node != 0 && !IsTableNumber(options.node)) {
    fmt::print(stderr,
               "korvalin tables show: --node {} is not a table number (101-107, 201-207, "
               "... 501-507)\n",
               options.node);
    return ExitBadInput;
  }
  const ToolResult<std::string> folder = SetFolderArgument(options.directory);
  if (!folder) {
    fmt::print(stderr, "korvalin tables show: {}\n", folder.error());
    return ExitBadInput;
  }
  const TableSetReading reading = ReadTableSetWithDiagnostics(*folder);
  // The text record is printed before the error check, so a set the library refuses still shows
  // how it was made; with --json the record goes into the document instead.
  if (!options.json) PrintSetRecord(*folder, reading.record);
  // Only errors stop the command; diagnostics of lower severity let it go on.
  if (CountDiagnostics(reading.diagnostics, Severity::Error) > 0) {
    fmt::print(stderr,
               "korvalin tables show: {}: the library refuses this set; "
               "`korvalin tables check {}` lists why\n",
               *folder, *folder);
    return ExitBadInput;
  }
  cli::Json document = {{"tables", *folder}, {"record", SetRecordJson(*folder, reading.record)}};
  if (!options.compare.empty()) {
    // Any cut other than "b" means A, and any quantity other than "bsdf" means intensity; the
    // option checks allow only these values.
    const ComparisonOptions comparison{
        options.compare, options.cut == "b" ? Cut::B : Cut::A,
        options.quantity == "bsdf" ? Quantity::Bsdf : Quantity::Intensity, options.node,
        options.png, AngleUnitSaid(options.anglesIn), options.snap, options.maxRms};
    // The ticker lives only for the comparison call and ends before any output is printed.
    const int status = [&] {
      const ProgressTicker ticker("korvalin tables show: comparing with " + options.compare);
      return RunShowComparison(reading.tables, comparison, options.json ? &document : nullptr);
    }();
    // A status other than ExitBadInput, such as a failed --max-rms limit, still prints the
    // document.
    if (options.json && status != ExitBadInput) cli::PrintJson(document);
    // A comparison returns here, without the table summaries or the table pictures.
    return status;
  }
  if (options.json) {
    document["nodes"] = cli::Json::array();
    // Node 0 keeps every row; any other node keeps only the row with that number.
    for (int row = 0; row < TableCount; ++row)
      if (options.node == 0 || TableNumberOfRow(row) == options.node)
        document["nodes"].push_back(SummaryJson(row, SummarizeScatterTable(reading.tables[row])));
    // "picture" stays null unless a picture is drawn below.
    document["picture"] = nullptr;
  } else {
    fmt::print(
        "angles in degrees; spread: asin of the rms component of the scattered direction "
        "along a or b; kept: SpareValue\n");
    PrintSummaryHeader();
    for (int row = 0; row < TableCount; ++row)
      if (options.node == 0 || TableNumberOfRow(row) == options.node)
        PrintSummaryLine(row, SummarizeScatterTable(reading.tables[row]));
  }
  if (options.png.empty()) {
    if (options.json) cli::PrintJson(document);
    return ExitSuccess;
  }

  // Node 0 draws the whole set; otherwise --node was validated above, so TableRowOfNumber gets a
  // valid table number.
  const ToolStatus drawn = options.node == 0
                               ? DrawTableSetPicture(reading.tables, options.png)
                               : DrawTablePicture(reading.tables[TableRowOfNumber(options.node)],
                                                  options.node, options.png);
  if (!drawn) {
    fmt::print(stderr, "korvalin tables show: {}\n", drawn.error());
    return ExitBadInput;
  }
  if (options.json) {
    document["picture"] = options.png;
    cli::PrintJson(document);
  } else {
    fmt::print("picture written to {}\n", options.png);
  }
  return ExitSuccess;
}

}  // namespace

void AddShowCommand(CLI::App& tables, int& status) {
  auto* show = tables.add_subcommand("show", "Show the figures and a picture of a table set");
  auto options = std::make_shared<ShowOptions>();
  // The directory can be given as the positional DIR or as --tables.
  show->add_option("DIR,--tables", options->directory, "directory that holds QVX/")->required();
  show->add_option("--node", options->node, "only this table number (101 to 507)");
  show->add_option("--png", options->png,
                   "write a picture of the node, or of all 35 tables; with --compare, of the data "
                   "and the tables along the cut")
      ->check(cli::NewFileCheck());
  show->add_option(
          "--compare", options->compare,
          "CSV of the data the set was made from (a profile, or measured data in the ray or "
          "surface frame): prints the RMS difference per curve or node")
      ->check(cli::ExistingFileCheck());
  show->add_option("--cut", options->cut,
                   "with --compare: the profile's axis and the picture's cut, a or b")
      ->check(CLI::IsMember({"a", "b"}));
  show->add_option("--quantity", options->quantity,
                   "with --compare: the measured values are intensity or bsdf")
      ->check(CLI::IsMember({"intensity", "bsdf"}));
  show->add_option("--angles-in", options->anglesIn, std::string("with --compare: ") + AnglesInHelp)
      ->check(CLI::IsMember({DegreesName, RadiansName}));
  show->add_option("--snap", options->snap, std::string("with --compare: ") + SnapHelp)
      ->check(CLI::NonNegativeNumber);
  // A function option leaves maxRms empty when --max-rms is not given, so the callback can tell it
  // was used without --compare.
  show
      ->add_option_function<double>(
          "--max-rms", [options](double value) { options->maxRms = value; },
          "with --compare: fail (exit 2) if the RMS difference over the lobe (the points above "
          "1% of the peak) exceeds this many percent of the peak at any comparison")
      ->check(CLI::NonNegativeNumber);
  cli::AddJsonFlag(*show, options->json);
  cli::AddQuietFlag(*show);
  // The shared options outlive this function through the capture; status is captured by reference,
  // so the caller's int must still exist when the callback runs.
  show->callback([options, &status] {
    if (options->maxRms && options->compare.empty()) {
      fmt::print(stderr, "korvalin tables show: --max-rms judges a comparison: give --compare\n");
      status = ExitBadInput;
      return;
    }
    status = RunShow(*options);
  });
}

}  // namespace korvalin::tables
