/*
 * Compares a CSV of data with a set of scatter tables and reports the RMS difference per
 * comparison. The first line of the CSV chooses the path: a measured header sends it through
 * CompareMeasured, with one comparison per incidence that falls on a node; anything else goes
 * through CompareProfile, with one curve against one table. Reader errors refuse the file before
 * anything is printed or put into the JSON. Otherwise the figures go to the JSON or to stdout, a
 * picture of the first comparison is drawn if asked, and the --max-rms verdict over the lobe RMS
 * gives the exit status.
 */
#include "korvalin/tables/commands/ShowComparison.h"

#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "common/ToolLimits.h"
#include "common/Verdict.h"
#include "korvalin/tables/commands/ComparisonPicture.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/MeasuredCsv.h"

namespace korvalin::tables {
namespace {

// The table a profile is compared with when no node is named: all nodes of a profile set agree.
constexpr int DefaultProfileTable = 101;

// True when the CSV holds measured data: its first line is a measured header, in either frame.
bool HoldsMeasuredData(const std::string& path) {
  // Only the first line is read here; the full reader opens the file again later.
  std::ifstream input(path, std::ios::binary);
  CsvLines lines(input);
  // An empty file or one that cannot be opened gives no line, so it is treated as a profile.
  return lines.Next() && FrameOfHeader(SplitFields(lines.Text(), lines.Dialect())).has_value();
}

// Tells the user how a file was read, where that is not the usual way, and what looks wrong in it.
void PrintNotes(const std::vector<std::string>& notes, const std::vector<std::string>& warnings) {
  // All notes come before all warnings, whatever their order in the file.
  for (const auto& note : notes) fmt::print(stderr, "note: {}\n", note);
  for (const auto& warning : warnings) fmt::print(stderr, "warning: {}\n", warning);
}

// A comparison as JSON, in the units the text prints.
cli::Json ComparisonJson(const Comparison& comparison) {
  // The fractions of the peak are multiplied by 100 to give percent, as PrintComparison prints
  // them.
  return {{"label", comparison.label},
          {"table", comparison.tableNumber},
          {"rms_difference_percent_of_peak", 100.0 * comparison.rmsOfPeak},
          {"points", comparison.points.size()},
          {"lobe_rms_difference_percent_of_peak", 100.0 * comparison.lobeRmsOfPeak},
          {"lobe_points", comparison.lobePoints}};
}

void PrintComparison(const Comparison& comparison) {
  fmt::print(
      "{}, table {}: RMS difference {:.2f}% of the peak over {} points; {:.2f}% over the {} "
      "points of the lobe\n",
      comparison.label, comparison.tableNumber, 100.0 * comparison.rmsOfPeak,
      comparison.points.size(), 100.0 * comparison.lobeRmsOfPeak, comparison.lobePoints);
}

// --max-rms judged on each comparison's RMS over the lobe.
Verdict ComparisonVerdictOf(const std::vector<Comparison>& comparisons,
                            const std::optional<double>& maxRms) {
  // The summary line depends on whether a limit was given; value_or(0.0) below only fills the
  // message text when there is no limit.
  Verdict verdict(maxRms ? fmt::format("the RMS over the lobe is within --max-rms {:.6g}% at "
                                       "every comparison",
                                       *maxRms)
                         : "compared, no --max-rms given");
  for (const Comparison& c : comparisons)
    verdict.Judge("lobe_rms_difference_percent_of_peak", 100.0 * c.lobeRmsOfPeak, maxRms,
                  fmt::format("{}, table {}: RMS over the lobe {:.2f}% of the peak exceeds "
                              "--max-rms {:.6g}%",
                              c.label, c.tableNumber, 100.0 * c.lobeRmsOfPeak, maxRms.value_or(0.0)));
  return verdict;
}

// Prints the problems of a file; the exit status 1.
int Refuse(const std::vector<std::string>& errors) {
  // The problems are joined into one line on stderr, and ExitBadInput is returned.
  fmt::print(stderr, "korvalin tables show: {}\n", JoinedProblems(errors));
  return ExitBadInput;
}

// The comparisons of the data with their tables, or the problems of the file.
struct Comparisons {
  std::vector<Comparison> made;
  // Filled only when the data cannot be compared; RunShowComparison then refuses and uses none of
  // the other fields.
  std::vector<std::string> errors;
  std::vector<std::string> notNodes;  // the data's incidences that are not nodes
};

// A profile gives exactly one comparison: against options.node, or against table 101 when node is
// 0. Its label is, for example, "data.csv along b".
Comparisons CompareProfile(const std::vector<ScatterTable>& tables,
                           const ComparisonOptions& options) {
  const ProfileReading reading = ReadProfileCsv(options.csv, options.angles);
  // On reader errors the notes and warnings are not printed; only the errors are reported.
  if (!reading.errors.empty()) return {{}, reading.errors, {}};
  PrintNotes(reading.notes, reading.warnings);
  const int number = options.node ? options.node : DefaultProfileTable;
  const std::string label =
      fmt::format("{} along {}", options.csv, options.cut == Cut::A ? "a" : "b");
  return {{CompareWithTable(label, number, tables[TableRowOfNumber(number)],
                            ProfilePoints(reading.curve, options.cut))},
          {},
          {}};
}

Comparisons CompareMeasured(const std::vector<ScatterTable>& tables,
                            const ComparisonOptions& options) {
  MeasuredCsvOptions readingOptions;
  readingOptions.angles = options.angles;
  readingOptions.snap = options.snap;
  const MeasuredCsvReading reading = ReadMeasuredCsv(options.csv, readingOptions);
  if (!reading.errors.empty()) return {{}, reading.errors, {}};
  PrintNotes(reading.notes, reading.warnings);
  // The frame of the measured header decides how IncidencePoints reads each incidence.
  const DataFrame frame = reading.frame;
  Comparisons comparisons;
  for (const auto& incidence : reading.incidences) {
    const auto row = NodeRowOf(incidence.theta, incidence.phi);
    const std::string name = IncidenceName(incidence.theta, incidence.phi);
    // Incidences off the node grid are collected so they can be listed as not compared; they are
    // never an error by themselves.
    if (!row) {
      comparisons.notNodes.push_back(name);
      continue;
    }
    // With --node, incidences at other nodes are skipped without being listed in notNodes.
    if (options.node && TableNumberOfRow(*row) != options.node) continue;
    comparisons.made.push_back(
        CompareWithTable(fmt::format("{} {}", options.csv, name), TableNumberOfRow(*row),
                         tables[*row], IncidencePoints(incidence, frame, options.quantity)));
  }
  // An empty result becomes an error, so whenever errors is empty, made holds at least one
  // comparison. The picture step below depends on this.
  if (comparisons.made.empty())
    comparisons.errors.push_back(
        options.node ? fmt::format("{}: no data at node {}", options.csv, options.node)
                     : fmt::format("{}: no data at any node", options.csv));
  return comparisons;
}

}  // namespace

int RunShowComparison(const std::vector<ScatterTable>& tables, const ComparisonOptions& options,
                      cli::Json* json) {
  const Comparisons comparisons = HoldsMeasuredData(options.csv) ? CompareMeasured(tables, options)
                                                                 : CompareProfile(tables, options);
  // Nothing goes into the JSON when the file is refused.
  if (!comparisons.errors.empty()) return Refuse(comparisons.errors);
  const Verdict verdict = ComparisonVerdictOf(comparisons.made, options.maxRms);
  if (json) {
    (*json)["data"] = options.csv;
    (*json)["not_compared"] = comparisons.notNodes;
    (*json)["comparisons"] = cli::Json::array();
    for (const auto& comparison : comparisons.made)
      (*json)["comparisons"].push_back(ComparisonJson(comparison));
    (*json)["picture"] = nullptr;
  } else {
    for (const auto& name : comparisons.notNodes)
      fmt::print("{}: {} is not a node; not compared\n", options.csv, name);
    fmt::print(
        "the tables' probability per solid angle scaled to the data by least squares; "
        "RMS of the data minus the scaled tables, over every point and over the lobe (the "
        "points above {:g}% of the peak)\n",
        100.0 * LobeShare);
    for (const auto& comparison : comparisons.made) PrintComparison(comparison);
  }
  if (!options.png.empty()) {
    // Only the first comparison is drawn. For measured data that is the first node in the reader's
    // incidence order, and it is drawn along options.cut.
    const Comparison& drawn = comparisons.made.front();
    if (const ToolStatus pictured = DrawComparisonPicture(
            drawn, tables[TableRowOfNumber(drawn.tableNumber)], options.cut, options.png);
        !pictured) {
      fmt::print(stderr, "korvalin tables show: {}\n", pictured.error());
      // A failed picture ends the run with ExitBadInput, before the verdict is reported or its
      // exit status is put into the JSON.
      return ExitBadInput;
    }
    if (json)
      (*json)["picture"] = options.png;
    else
      fmt::print("picture written to {}\n", options.png);
  }
  if (json) {
    (*json)["exit_status"] = verdict.exitStatus();
    (*json)["passed"] = verdict.passed();
    (*json)["verdict"] = VerdictJson(verdict);
  } else {
    fmt::print("{}\n", ClosingLine(verdict));
  }
  // The status comes from the verdict alone, so without --max-rms it depends only on what Verdict
  // does with an empty limit.
  return verdict.exitStatus();
}

}  // namespace korvalin::tables
