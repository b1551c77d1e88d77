/*
 * Reads the CSV of a measured model. After a header line, each non-blank line is parsed into five
 * finite numbers, checked against the incidence-node grid and filed under its node row. Each row's
 * samples are then arranged into a full polar-by-azimuth grid. Errors accumulate, each naming the
 * file and usually the line, instead of stopping at the first one. If any error occurred the grids
 * are dropped, so a caller gets either one grid per table row or only messages.
 */
#include "korvalin/tables/MeasuredCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "common/TurnAngles.h"

namespace korvalin::tables {
namespace {

constexpr int ColumnCount = 5;
constexpr const char* ColumnNames[ColumnCount] = {"theta_in", "phi_in", "polar", "azimuth", "value"};
// Missing grid points reported per node before the rest are only counted.
constexpr std::size_t MaxMissingReportedPerNode = 5;

// One sample as read from one line.
struct MeasuredSample {
  // The source line number, kept for messages and as the tiebreak that orders repeated points.
  int line;
  double polar;
  double azimuth;
  double value;
};

// The text without leading and trailing blanks (spaces, tabs, carriage returns).
std::string_view Trimmed(std::string_view text) {
  // Text that is empty or all blanks gives an empty view.
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The comma-separated fields of a line, trimmed.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  // When no comma is left, comma - start wraps to a huge count, which substr clamps to the rest of
  // the line. So "a,,b" gives three fields with an empty middle one, and a trailing comma gives an
  // empty last field.
  for (std::size_t start = 0;;) {
    const auto comma = line.find(',', start);
    fields.push_back(Trimmed(line.substr(start, comma - start)));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// The number a whole field spells, if it spells a finite one.
std::optional<double> FiniteNumberOf(std::string_view field) {
  double value = 0.0;
  // The end check rejects trailing text such as "5abc", and isfinite rejects the inf and nan that
  // from_chars accepts. A leading '+' fails to parse.
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
      !std::isfinite(value))
    return std::nullopt;
  return value;
}

// The grid index (0-based) whose node angle is `angle`, if any.
std::optional<int> NodeIndexOf(double angle, double spacing, int count) {
  // The comparison is exact: with a spacing of 5, an angle of 10 gives index 2, while 12.5, a
  // negative angle or one at or past the last node gives nothing.
  const double index = angle / spacing;
  if (index != std::floor(index) || index < 0 || index >= count) return std::nullopt;
  return static_cast<int>(index);
}

// The list of the node angles of one grid axis, for messages: "0, 5, 10, 15, 20".
std::string NodeAngleList(double spacing, int count) {
  std::string list;
  // Lists count angles starting at 0, each spacing times its index.
  for (int i = 0; i < count; ++i) list += fmt::format("{}{}", i ? ", " : "", spacing * i);
  return list;
}

// A table number's incidence angles, for messages.
std::string NodeName(int row) {
  const int number = TableNumberOfRow(row);
  // Splits the row the same way ParseSampleLine builds it: polar index row / AzimuthNodeCount,
  // azimuth index row % AzimuthNodeCount.
  return fmt::format("node {} (theta_in {}, phi_in {})", number,
                     PolarNodeSpacing * (row / AzimuthNodeCount),
                     AzimuthNodeSpacing * (row % AzimuthNodeCount));
}

// True for the header line: the column names in order, blanks around them allowed.
bool IsHeaderLine(std::string_view text) {
  const auto fields = SplitFields(text);
  return fields.size() == ColumnCount && std::equal(fields.begin(), fields.end(), ColumnNames);
}

// Parses one data line into its node row and sample; adds an error otherwise.
std::optional<std::pair<int, MeasuredSample>> ParseSampleLine(std::string_view text, int line,
                                                              const std::string& name,
                                                              std::vector<std::string>& errors) {
  const auto fields = SplitFields(text);
  // Each check returns on its first problem, so a line yields at most one error.
  if (fields.size() != ColumnCount) {
    errors.push_back(fmt::format("{} line {}: {} fields, expected {} ({})", name, line,
                                 fields.size(), ColumnCount, MeasuredCsvHeader));
    return std::nullopt;
  }
  double numbers[ColumnCount];
  for (int f = 0; f < ColumnCount; ++f) {
    const auto number = FiniteNumberOf(fields[f]);
    if (!number) {
      errors.push_back(fmt::format("{} line {}: {} '{}' is not a finite number", name, line,
                                   ColumnNames[f], fields[f]));
      return std::nullopt;
    }
    numbers[f] = *number;
  }
  const auto [thetaIn, phiIn, polar, azimuth, value] =
      std::tuple(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
  const auto a = NodeIndexOf(thetaIn, PolarNodeSpacing, PolarNodeCount);
  const auto b = NodeIndexOf(phiIn, AzimuthNodeSpacing, AzimuthNodeCount);
  std::string problem;
  // Checks run in column order, so only the first bad value of a line is reported. Polar may equal
  // 180, but azimuth must stay below 360.
  if (!a)
    problem = fmt::format("theta_in {} is not a node angle ({})", thetaIn,
                          NodeAngleList(PolarNodeSpacing, PolarNodeCount));
  else if (!b)
    problem = fmt::format("phi_in {} is not a node angle ({})", phiIn,
                          NodeAngleList(AzimuthNodeSpacing, AzimuthNodeCount));
  else if (polar < 0.0 || polar > BackwardPolarAngle)
    problem = fmt::format("polar {} is outside [0, 180] degrees", polar);
  else if (azimuth < 0.0 || azimuth >= FullTurn)
    problem = fmt::format("azimuth {} is outside [0, 360) degrees (360 is azimuth 0)", azimuth);
  else if (value < 0.0)
    problem = fmt::format("value {} is negative", value);
  if (!problem.empty()) {
    errors.push_back(fmt::format("{} line {}: {}", name, line, problem));
    return std::nullopt;
  }
  // The row is a * AzimuthNodeCount + b, the inverse of the split in NodeName.
  return std::pair{*a * AzimuthNodeCount + *b, MeasuredSample{line, polar, azimuth, value}};
}

// The distinct values of one coordinate of the samples, increasing.
template <typename Coordinate>
std::vector<double> DistinctValues(const std::vector<MeasuredSample>& samples, Coordinate coordinate) {
  std::vector<double> values;
  for (const auto& sample : samples) values.push_back(coordinate(sample));
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Arranges one node's samples into its grid of polar by azimuth values; adds
// an error for each repeated point and for points of the grid with no sample.
MeasuredGrid GridOfSamples(std::vector<MeasuredSample> samples, int row, const std::string& name,
                           std::vector<std::string>& errors) {
  MeasuredGrid grid;
  // The axes are the distinct values the samples themselves use, so the spacing may be uneven. Any
  // polar-azimuth pair without a sample is then a gap.
  grid.polars = DistinctValues(samples, [](const MeasuredSample& s) { return s.polar; });
  grid.azimuths = DistinctValues(samples, [](const MeasuredSample& s) { return s.azimuth; });
  // The line number breaks ties, so repeated points end up adjacent with the earliest line first.
  // The earliest value is kept, and each later line is reported as a repeat of the one before it.
  std::sort(samples.begin(), samples.end(), [](const MeasuredSample& x, const MeasuredSample& y) {
    return std::tie(x.polar, x.azimuth, x.line) < std::tie(y.polar, y.azimuth, y.line);
  });

  std::vector<bool> present(grid.polars.size() * grid.azimuths.size(), false);
  grid.values.assign(present.size(), 0.0);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const auto& sample = samples[s];
    if (s > 0 && sample.polar == samples[s - 1].polar && sample.azimuth == samples[s - 1].azimuth) {
      errors.push_back(fmt::format("{} line {}: {} polar {} azimuth {} repeats line {}", name,
                                   sample.line, NodeName(row), sample.polar, sample.azimuth,
                                   samples[s - 1].line));
      continue;
    }
    // lower_bound lands on an exact match, because every sample's value is in its axis list.
    const auto p = std::lower_bound(grid.polars.begin(), grid.polars.end(), sample.polar) - grid.polars.begin();
    const auto q = std::lower_bound(grid.azimuths.begin(), grid.azimuths.end(), sample.azimuth) - grid.azimuths.begin();
    // Row-major layout: polar index times the number of azimuths, plus the azimuth index.
    const std::size_t index = static_cast<std::size_t>(p) * grid.azimuths.size() + static_cast<std::size_t>(q);
    present[index] = true;
    grid.values[index] = sample.value;
  }

  std::size_t missing = 0;
  for (std::size_t index = 0; index < present.size(); ++index) {
    if (present[index]) continue;
    // Gaps are reported in row-major order, the first five in full. For example, 8 gaps give five
    // lines and then "lacks 3 more grid points".
    if (++missing <= MaxMissingReportedPerNode)
      errors.push_back(fmt::format(
          "{}: {} has no sample at polar {} azimuth {} (a node's samples must fill a grid of its "
          "polar by its azimuth values)",
          name, NodeName(row), grid.polars[index / grid.azimuths.size()],
          grid.azimuths[index % grid.azimuths.size()]));
  }
  if (missing > MaxMissingReportedPerNode)
    errors.push_back(fmt::format("{}: {} lacks {} more grid points", name, NodeName(row),
                                 missing - MaxMissingReportedPerNode));
  return grid;
}

}  // namespace

MeasuredCsvReading ParseMeasuredCsv(std::istream& input, const std::string& name) {
  MeasuredCsvReading reading;
  std::vector<std::vector<MeasuredSample>> samplesOfRow(TableCount);
  std::string text;
  bool headerSeen = false;
  for (int line = 1; std::getline(input, text); ++line) {
    // Blank lines are skipped before the header check, so leading blank lines do not count as the
    // header.
    if (Trimmed(text).empty()) continue;
    if (!headerSeen) {
      headerSeen = true;
      // The first non-blank line is treated as the header even when it is wrong: the error is
      // recorded and the line is not parsed as data.
      if (!IsHeaderLine(text))
        reading.errors.push_back(fmt::format("{} line {}: the first line must be the header {}",
                                             name, line, MeasuredCsvHeader));
      continue;
    }
    if (auto sample = ParseSampleLine(text, line, name, reading.errors))
      samplesOfRow[sample->first].push_back(sample->second);
  }
  // With no header, every row also reports below that it has no samples.
  if (!headerSeen) reading.errors.push_back(fmt::format("{}: no header and no samples", name));

  for (int row = 0; row < TableCount; ++row) {
    // An empty placeholder grid keeps the grids indexed by row.
    if (samplesOfRow[row].empty()) {
      reading.errors.push_back(fmt::format("{}: {} has no samples", name, NodeName(row)));
      reading.grids.emplace_back();
      continue;
    }
    reading.grids.push_back(GridOfSamples(std::move(samplesOfRow[row]), row, name, reading.errors));
  }
  // Any error, including a single gap or repeat in one node, discards all the grids.
  if (!reading.errors.empty()) reading.grids.clear();
  return reading;
}

MeasuredCsvReading ReadMeasuredCsv(const std::string& path) {
  std::ifstream input(path);
  // An unopenable file yields one message and no grids.
  if (!input) return MeasuredCsvReading{{}, {fmt::format("{}: cannot open", path)}};
  return ParseMeasuredCsv(input, path);
}

}  // namespace korvalin::tables
