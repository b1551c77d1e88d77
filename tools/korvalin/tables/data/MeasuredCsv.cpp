#include "korvalin/tables/data/MeasuredCsv.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include <fmt/format.h>

#include "common/TurnAngles.h"
#include "korvalin/tables/data/CsvFields.h"

namespace korvalin::tables {
namespace {

constexpr int ColumnCount = 5;
constexpr const char* RayColumnNames[ColumnCount] = {"theta_in", "phi_in", "polar", "azimuth",
                                                     "value"};
constexpr const char* SurfaceColumnNames[ColumnCount] = {"theta_in", "phi_in", "theta_s", "phi_s",
                                                         "value"};
// Missing grid points reported per incidence before the rest are only counted.
constexpr std::size_t MaxMissingReportedPerNode = 5;
// Incidence polar angles lie in [0, IncidenceAngleLimit): the ray reaches the surface from below.
constexpr double IncidenceAngleLimit = 90.0;

const char* const* ColumnNamesOf(DataFrame frame) {
  return frame == DataFrame::Ray ? RayColumnNames : SurfaceColumnNames;
}

// One sample as read from one line.
struct MeasuredSample {
  int line;
  double polar;
  double azimuth;
  double value;
};

// The samples of one incidence, from the line of its first sample on.
struct IncidenceSamples {
  double theta;
  double phi;
  std::vector<MeasuredSample> samples;
};

// True for the header line: the column names in order, blanks around them allowed.
bool IsHeaderLine(std::string_view text, DataFrame frame, CsvDialect dialect) {
  const auto fields = SplitFields(text, dialect);
  return fields.size() == ColumnCount &&
         std::equal(fields.begin(), fields.end(), ColumnNamesOf(frame));
}

// What is wrong with a line's numbers, or an empty text.
std::string ProblemOfNumbers(const double (&numbers)[ColumnCount], DataFrame frame) {
  const char* const* names = ColumnNamesOf(frame);
  const auto [thetaIn, phiIn, polar, azimuth, value] =
      std::tuple(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]);
  if (thetaIn < 0.0 || thetaIn >= IncidenceAngleLimit)
    return fmt::format("theta_in {} is outside [0, 90) degrees", thetaIn);
  if (phiIn < 0.0 || phiIn >= FullTurn)
    return fmt::format("phi_in {} is outside [0, 360) degrees", phiIn);
  if (polar < 0.0 || polar > BackwardPolarAngle)
    return fmt::format("{} {} is outside [0, 180] degrees", names[2], polar);
  if (azimuth < 0.0 || azimuth >= FullTurn)
    return fmt::format("{} {} is outside [0, 360) degrees (360 is {} 0)", names[3], azimuth,
                       names[3]);
  if (value < 0.0) return fmt::format("value {} is negative", value);
  return {};
}

// Parses one data line into its incidence angles and sample; adds an error otherwise.
std::optional<std::pair<std::pair<double, double>, MeasuredSample>> ParseSampleLine(
    std::string_view text, int line, const std::string& name, DataFrame frame, CsvDialect dialect,
    std::vector<std::string>& errors) {
  const auto fields = SplitFields(text, dialect);
  if (fields.size() != ColumnCount) {
    errors.push_back(fmt::format("{} line {}: {} fields, expected {} ({})", name, line,
                                 fields.size(), ColumnCount, MeasuredCsvHeaderOf(frame)));
    return std::nullopt;
  }
  double numbers[ColumnCount];
  for (int f = 0; f < ColumnCount; ++f) {
    const auto number = FiniteNumberOf(fields[f], dialect);
    if (!number) {
      errors.push_back(fmt::format("{} line {}: {} '{}' is not a finite number", name, line,
                                   ColumnNamesOf(frame)[f], fields[f]));
      return std::nullopt;
    }
    numbers[f] = *number;
  }
  if (const std::string problem = ProblemOfNumbers(numbers, frame); !problem.empty()) {
    errors.push_back(fmt::format("{} line {}: {}", name, line, problem));
    return std::nullopt;
  }
  return std::pair{std::pair{numbers[0], numbers[1]},
                   MeasuredSample{line, numbers[2], numbers[3], numbers[4]}};
}

// The distinct values of one coordinate of the samples, increasing.
template <typename Coordinate>
std::vector<double> DistinctValues(const std::vector<MeasuredSample>& samples,
                                   Coordinate coordinate) {
  std::vector<double> values;
  for (const auto& sample : samples) values.push_back(coordinate(sample));
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// Arranges one incidence's samples into its grid of polar by azimuth values,
// marking in `present` the points that have a sample; adds an error for each
// repeated point, and, unless `missing` keeps them, for points with no sample.
MeasuredGrid GridOfSamples(std::vector<MeasuredSample> samples, const std::string& incidence,
                           const std::string& name, DataFrame frame, MissingCells missing,
                           std::vector<bool>& present, std::vector<std::string>& errors) {
  const char* const* names = ColumnNamesOf(frame);
  MeasuredGrid grid;
  grid.polars = DistinctValues(samples, [](const MeasuredSample& s) { return s.polar; });
  grid.azimuths = DistinctValues(samples, [](const MeasuredSample& s) { return s.azimuth; });
  std::sort(samples.begin(), samples.end(), [](const MeasuredSample& x, const MeasuredSample& y) {
    return std::tie(x.polar, x.azimuth, x.line) < std::tie(y.polar, y.azimuth, y.line);
  });

  present.assign(grid.polars.size() * grid.azimuths.size(), false);
  grid.values.assign(present.size(), 0.0);
  for (std::size_t s = 0; s < samples.size(); ++s) {
    const auto& sample = samples[s];
    if (s > 0 && sample.polar == samples[s - 1].polar && sample.azimuth == samples[s - 1].azimuth) {
      errors.push_back(fmt::format("{} line {}: {} {} {} {} {} repeats line {}", name, sample.line,
                                   incidence, names[2], sample.polar, names[3], sample.azimuth,
                                   samples[s - 1].line));
      continue;
    }
    const auto p = std::lower_bound(grid.polars.begin(), grid.polars.end(), sample.polar) -
                   grid.polars.begin();
    const auto q = std::lower_bound(grid.azimuths.begin(), grid.azimuths.end(), sample.azimuth) -
                   grid.azimuths.begin();
    const std::size_t index =
        static_cast<std::size_t>(p) * grid.azimuths.size() + static_cast<std::size_t>(q);
    present[index] = true;
    grid.values[index] = sample.value;
  }

  if (missing == MissingCells::Keep) return grid;
  std::size_t absent = 0;
  for (std::size_t index = 0; index < present.size(); ++index) {
    if (present[index]) continue;
    if (++absent <= MaxMissingReportedPerNode)
      errors.push_back(fmt::format(
          "{}: {} has no sample at {} {} {} {} (an incidence's samples must fill a grid of its "
          "{} by its {} values)",
          name, incidence, names[2], grid.polars[index / grid.azimuths.size()], names[3],
          grid.azimuths[index % grid.azimuths.size()], names[2], names[3]));
  }
  if (absent > MaxMissingReportedPerNode)
    errors.push_back(fmt::format("{}: {} lacks {} more grid points", name, incidence,
                                 absent - MaxMissingReportedPerNode));
  return grid;
}

}  // namespace

const char* MeasuredCsvHeaderOf(DataFrame frame) {
  return frame == DataFrame::Ray ? MeasuredCsvHeader : SurfaceCsvHeader;
}

MeasuredCsvReading ParseMeasuredCsv(std::istream& input, const std::string& name, DataFrame frame,
                                    MissingCells missing) {
  MeasuredCsvReading reading;
  std::vector<IncidenceSamples> incidences;
  std::map<std::pair<double, double>, std::size_t> incidenceIndex;
  std::vector<int> firstLines;
  CsvLines lines(input);
  bool headerSeen = false;
  while (lines.Next()) {
    const int line = lines.Number();
    if (const std::string contradiction = lines.Contradiction(); !contradiction.empty()) {
      reading.errors.push_back(fmt::format("{} line {}: {}", name, line, contradiction));
      continue;
    }
    if (!headerSeen) {
      headerSeen = true;
      if (!IsHeaderLine(lines.Text(), frame, lines.Dialect()))
        reading.errors.push_back(fmt::format(
            "{} line {}: the first line must be the header {}{}", name, line,
            MeasuredCsvHeaderOf(frame), frame == DataFrame::Surface ? " (--frame surface)" : ""));
      continue;
    }
    const auto sample =
        ParseSampleLine(lines.Text(), line, name, frame, lines.Dialect(), reading.errors);
    if (!sample) continue;
    const auto [angles, measured] = *sample;
    const auto [entry, added] = incidenceIndex.try_emplace(angles, incidences.size());
    if (added) {
      incidences.push_back(IncidenceSamples{angles.first, angles.second, {}});
      firstLines.push_back(line);
    }
    incidences[entry->second].samples.push_back(measured);
  }
  if (const auto note = DialectNote(name, lines)) reading.notes.push_back(*note);
  if (!headerSeen)
    reading.errors.push_back(fmt::format("{}: no header and no samples", name));
  else if (incidences.empty() && reading.errors.empty())
    reading.errors.push_back(fmt::format("{}: no samples", name));

  for (std::size_t i = 0; i < incidences.size(); ++i) {
    auto& incidence = incidences[i];
    const std::string incidenceName = IncidenceName(incidence.theta, incidence.phi);
    std::vector<bool> present;
    MeasuredGrid grid = GridOfSamples(std::move(incidence.samples), incidenceName, name, frame,
                                      missing, present, reading.errors);
    reading.incidences.push_back(
        MeasuredIncidence{incidence.theta, incidence.phi, firstLines[i], std::move(grid)});
    reading.present.push_back(std::move(present));
  }
  if (!reading.errors.empty()) {
    reading.incidences.clear();
    reading.present.clear();
  }
  return reading;
}

MeasuredCsvReading ReadMeasuredCsv(const std::string& path, DataFrame frame, MissingCells missing) {
  std::ifstream input(path);
  if (!input) return MeasuredCsvReading{{}, {fmt::format("{}: cannot open", path)}};
  return ParseMeasuredCsv(input, path, frame, missing);
}

}  // namespace korvalin::tables
