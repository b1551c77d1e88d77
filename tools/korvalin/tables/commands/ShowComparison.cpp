#include "korvalin/tables/commands/ShowComparison.h"

#include <cstdio>
#include <fstream>

#include <fmt/format.h>

#include "common/ToolLimits.h"
#include "korvalin/tables/commands/ComparisonPicture.h"
#include "korvalin/tables/data/CsvFields.h"
#include "korvalin/tables/data/MeasuredCsv.h"

namespace korvalin::tables {
namespace {

// The table a profile is compared with when no node is named: all nodes of a profile set agree.
constexpr int DefaultProfileTable = 101;

// What a CSV holds, told by its first line.
enum class CsvKind { Profile, RayFrameData, SurfaceFrameData };

CsvKind KindOfCsv(const std::string& path) {
  std::ifstream input(path);
  std::string line;
  while (std::getline(input, line))
    if (!Trimmed(line).empty()) break;
  const std::string_view first = Trimmed(line);
  if (first == MeasuredCsvHeader) return CsvKind::RayFrameData;
  if (first == SurfaceCsvHeader) return CsvKind::SurfaceFrameData;
  return CsvKind::Profile;
}

void PrintComparison(const Comparison& comparison) {
  fmt::print("{}, table {}: RMS difference {:.2f}% of the peak over {} points\n", comparison.label,
             comparison.tableNumber, 100.0 * comparison.rmsOfPeak, comparison.points.size());
}

// Prints the problems of a file; the exit status 1.
int Refuse(const std::vector<std::string>& errors) {
  fmt::print(stderr, "korvalin tables show: {}\n", JoinedProblems(errors));
  return ExitBadInput;
}

// The comparisons of the data with their tables, or the problems of the file.
struct Comparisons {
  std::vector<Comparison> made;
  std::vector<std::string> errors;
};

Comparisons CompareProfile(const std::vector<ScatterTable>& tables, const ComparisonOptions& options) {
  const ProfileReading reading = ReadProfileCsv(options.csv);
  if (!reading.errors.empty()) return {{}, reading.errors};
  const int number = options.node ? options.node : DefaultProfileTable;
  const std::string label = fmt::format("{} along {}", options.csv, options.cut == Cut::A ? "a" : "b");
  return {{CompareWithTable(label, number, tables[TableRowOfNumber(number)],
                            ProfilePoints(reading.curve, options.cut))},
          {}};
}

Comparisons CompareMeasured(const std::vector<ScatterTable>& tables, const ComparisonOptions& options,
                            DataFrame frame) {
  const MeasuredCsvReading reading = ReadMeasuredCsv(options.csv, frame);
  if (!reading.errors.empty()) return {{}, reading.errors};
  Comparisons comparisons;
  for (const auto& incidence : reading.incidences) {
    const auto row = NodeRowOf(incidence.theta, incidence.phi);
    const std::string name = IncidenceName(incidence.theta, incidence.phi);
    if (!row) {
      fmt::print("{}: {} is not a node; not compared\n", options.csv, name);
      continue;
    }
    if (options.node && TableNumberOfRow(*row) != options.node) continue;
    comparisons.made.push_back(CompareWithTable(fmt::format("{} {}", options.csv, name), TableNumberOfRow(*row),
                                                tables[*row], IncidencePoints(incidence, frame, options.quantity)));
  }
  if (comparisons.made.empty())
    comparisons.errors.push_back(options.node
                                     ? fmt::format("{}: no data at node {}", options.csv, options.node)
                                     : fmt::format("{}: no data at any node", options.csv));
  return comparisons;
}

}  // namespace

int RunShowComparison(const std::vector<ScatterTable>& tables, const ComparisonOptions& options) {
  const CsvKind kind = KindOfCsv(options.csv);
  const Comparisons comparisons =
      kind == CsvKind::Profile
          ? CompareProfile(tables, options)
          : CompareMeasured(tables, options,
                            kind == CsvKind::RayFrameData ? DataFrame::Ray : DataFrame::Surface);
  if (!comparisons.errors.empty()) return Refuse(comparisons.errors);
  fmt::print("the tables' probability per solid angle scaled to the data by least squares; "
             "RMS of the data minus the scaled tables\n");
  for (const auto& comparison : comparisons.made) PrintComparison(comparison);
  if (options.png.empty()) return ExitSuccess;

  const Comparison& drawn = comparisons.made.front();
  if (const auto failure =
          DrawComparisonPicture(drawn, tables[TableRowOfNumber(drawn.tableNumber)], options.cut, options.png)) {
    fmt::print(stderr, "korvalin tables show: {}\n", *failure);
    return ExitBadInput;
  }
  fmt::print("picture written to {}\n", options.png);
  return ExitSuccess;
}

}  // namespace korvalin::tables
