/*
 * Reads a measured scan CSV into incidence grids. The first line with content must be a header
 * that names the ray or the surface frame, or the frame given in the options. Each later line
 * holds five numbers: four angles, converted to degrees by the stated unit and range-checked, then
 * a non-negative value. ParseMeasuredCsv drives CsvLines and gathers every line's problems in one
 * ProblemList. If the text is refused, that alone is reported. Otherwise, once all samples parse,
 * a scan whose angles all fit a radians reading may be refused, and the samples then go to
 * GridsOfSamples, whose problems and notes are added to the reading.
 */
#include "korvalin/tables/data/MeasuredCsv.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <optional>
#include <tuple>

#include <fmt/format.h>

#include "base/ScatterConstants.h"
#include "common/TurnAngles.h"
#include "korvalin/tables/data/CsvFields.h"
#include "storage/InputFileDigest.h"

namespace korvalin::tables {
namespace {

// The five columns are the two incidence angles, the two scattered angles and the value, in that
// order.
constexpr int ColumnCount = 5;
const std::vector<std::string_view> RayColumnNames = {"theta_in", "phi_in", "polar", "azimuth",
                                                      "value"};
const std::vector<std::string_view> SurfaceColumnNames = {"theta_in", "phi_in", "theta_s",
                                                          "phi_s", "value"};
// Incidence polar angles lie in [0, IncidenceAngleLimit): the ray reaches the surface from below.
constexpr double IncidenceAngleLimit = 90.0;
// A full turn in radians: azimuths in radians lie below it.
const double FullTurnInRadians = FullTurn * Deg;

const std::vector<std::string_view>& ColumnNamesOf(DataFrame frame) {
  return frame == DataFrame::Ray ? RayColumnNames : SurfaceColumnNames;
}

// Parses one data line into a sample, its angles in degrees; adds an error otherwise.
std::optional<ScanSample> ParseSampleLine(std::string_view text, LineNumber line,
                                          const std::string& name, DataFrame frame,
                                          CsvDialect dialect, SaidAngleUnit unit,
                                          ProblemList& errors) {
  const auto fields = SplitFields(text, dialect);
  if (fields.size() != ColumnCount) {
    errors.Add(fmt::format("{} line {}: {} fields, expected {} ({})", name, line,
                                 fields.size(), ColumnCount, MeasuredCsvHeaderOf(frame)));
    return std::nullopt;
  }
  // The loop returns at the first bad field, so a line adds at most one problem.
  double numbers[ColumnCount];
  for (int f = 0; f < ColumnCount; ++f) {
    const auto number = FiniteNumberOf(fields[f], dialect);
    if (!number) {
      errors.Add(fmt::format("{} line {}: {} '{}' is not a finite number", name, line,
                                   ColumnNamesOf(frame)[f], ShownField(fields[f])));
      return std::nullopt;
    }
    // Only the four angle columns are converted; the value in the last column is kept as written.
    numbers[f] = f < ColumnCount - 1 ? DegreesOf(*number, unit) : *number;
  }
  // The ranges are checked after conversion, in degrees; the radians hint helps explain a value
  // that was converted.
  if (const std::string problem = ProblemOfNumbers(numbers, frame); !problem.empty()) {
    errors.Add(fmt::format("{} line {}: {}{}", name, line, problem,
                                 unit == AngleUnit::Radians ? " (read in radians)" : ""));
    return std::nullopt;
  }
  return ScanSample{line, numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
}

// The problem with the header line, or an empty text; the frame read in `frame`.
std::string ProblemOfHeader(std::string_view text, CsvDialect dialect,
                            const std::optional<DataFrame>& given, DataFrame& frame) {
  const auto named = FrameOfHeader(SplitFields(text, dialect));
  // A header is accepted when it names a frame and either no frame was given or the two agree.
  if (named && (!given || *given == *named)) {
    frame = *named;
    return {};
  }
  const auto frameName = [](DataFrame f) { return f == DataFrame::Ray ? "ray" : "surface"; };
  // A frame was given: if the header names the other frame, the message says so.
  if (given)
    return fmt::format("the first line must be the header {} (--frame {}){}",
                       MeasuredCsvHeaderOf(*given), frameName(*given),
                       named ? fmt::format("; it is the {} frame's header (without --frame the "
                                           "header tells the frame)",
                                           frameName(*named))
                             : "");
  // No frame was given, and the header matches neither set of names.
  return fmt::format(
      "the first line must be the header {} (the ray frame) or {} (the surface frame)",
      MeasuredCsvHeader, SurfaceCsvHeader);
}

// The refusal of a scan whose scattered angles all lie where angles in
// radians do; nothing otherwise.
std::optional<std::string> RadiansLookAlikeRefusal(const std::vector<ScanSample>& samples,
                                                   DataFrame frame, const std::string& name) {
  // The maxima can start at 0 because every sample has already passed ProblemOfNumbers, which
  // rejects negative angles.
  double polar = 0.0;
  double azimuth = 0.0;
  for (const auto& sample : samples) {
    polar = std::max(polar, sample.polar);
    azimuth = std::max(azimuth, sample.azimuth);
  }
  // A single polar angle above RadiansLookAlike, or a single azimuth above a full turn in radians,
  // is enough to show the file is in degrees.
  if (polar > RadiansLookAlike || azimuth > FullTurnInRadians) return std::nullopt;
  const auto& names = ColumnNamesOf(frame);
  return RadiansRefusal(
      name, fmt::format("every {} lies within {} (the largest is {}) and every {} within 2 pi "
                        "(the largest is {})",
                        names[2], RadiansLookAlike, polar, names[3], azimuth));
}

}  // namespace

// The checks run in column order, and only the first failure is reported. The polar range includes
// both of its ends, but the azimuth range leaves out a full turn: 360 is rejected because it is
// the same as 0.
std::string ProblemOfNumbers(const double (&numbers)[ColumnCount], DataFrame frame) {
  const auto& names = ColumnNamesOf(frame);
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
  // A value of exactly 0 is accepted.
  if (value < 0.0) return fmt::format("value {} is negative", value);
  return {};
}

const char* MeasuredCsvHeaderOf(DataFrame frame) {
  return frame == DataFrame::Ray ? MeasuredCsvHeader : SurfaceCsvHeader;
}

std::optional<DataFrame> FrameOfHeader(const std::vector<std::string_view>& fields) {
  // Ray names are tried first; the two sets differ only in columns 2 and 3, and case is ignored.
  if (FieldsAreNames(fields, RayColumnNames)) return DataFrame::Ray;
  if (FieldsAreNames(fields, SurfaceColumnNames)) return DataFrame::Surface;
  return std::nullopt;
}

MeasuredCsvReading ParseMeasuredCsv(std::istream& input, const std::string& name,
                                    const MeasuredCsvOptions& options) {
  MeasuredCsvReading reading;
  // Ray is used until a header says otherwise, so data after a bad header is read in the given
  // frame, or in the ray frame.
  reading.frame = options.frame.value_or(DataFrame::Ray);
  std::vector<ScanSample> samples;
  CsvLines lines(input);
  ProblemList problems;
  bool headerSeen = false;
  while (lines.Next()) {
    const LineNumber line = lines.Number();
    // A line with a problem is skipped before the header check, so it does not become the header;
    // the next clean line does.
    if (const std::string problem = lines.Problem(); !problem.empty()) {
      problems.Add(fmt::format("{} line {}: {}", name, line, problem));
      continue;
    }
    // The first clean line is taken as the header even when it fails, so later lines are still
    // read as data.
    if (!headerSeen) {
      headerSeen = true;
      if (const std::string problem =
              ProblemOfHeader(lines.Text(), lines.Dialect(), options.frame, reading.frame);
          !problem.empty())
        problems.Add(fmt::format("{} line {}: {}", name, line, problem));
      continue;
    }
    if (const auto sample = ParseSampleLine(lines.Text(), line, name, reading.frame,
                                            lines.Dialect(), options.angles, problems))
      samples.push_back(*sample);
  }
  // A refusal ends the reading with that one error, dropping the problems and notes gathered so
  // far.
  if (!lines.Refusal().empty()) {
    reading.errors = {fmt::format("{} line {}: {}", name, lines.Number(), lines.Refusal())};
    return reading;
  }
  reading.notes = ReadingNotes(name, lines);
  // "no samples" is added only when no other problem explains why there are none.
  if (!headerSeen)
    problems.Add(fmt::format("{}: no header and no samples", name));
  else if (samples.empty() && problems.Empty())
    problems.Add(fmt::format("{}: no samples", name));
  if (!problems.Empty()) {
    reading.errors = problems.Lines();
    return reading;
  }

  // This check runs only once every line has parsed, so it looks at the whole scan.
  if (RefusesRadiansLookAlike(options.angles))
    if (const auto refusal = RadiansLookAlikeRefusal(samples, reading.frame, name)) {
      reading.errors.push_back(*refusal);
      return reading;
    }
  ScanGrids grids =
      GridsOfSamples(std::move(samples), name, reading.frame, options.missing, options.snap);
  reading.incidences = std::move(grids.incidences);
  reading.present = std::move(grids.present);
  if (!grids.problems.Empty()) {
    // Angles in radians read as degrees crowd onto a few degrees; say so before what that broke.
    ProblemList all;
    for (const std::string& warning : reading.warnings) all.Add(warning);
    all.Merge(grids.problems);
    reading.errors = all.Lines();
  }
  // The grids' notes follow the notes on how the file was read.
  reading.notes.insert(reading.notes.end(), grids.notes.begin(), grids.notes.end());
  return reading;
}

MeasuredCsvReading ReadMeasuredCsv(const std::string& path, const MeasuredCsvOptions& options) {
  DigestedInput input(path);
  if (!input.IsOpen()) return MeasuredCsvReading{{}, {fmt::format("{}: cannot open", path)}};
  return ParseMeasuredCsv(input.Stream(), path, options);
}

}  // namespace korvalin::tables
