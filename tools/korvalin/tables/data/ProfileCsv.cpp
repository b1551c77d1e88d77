/*
 * Parses a two-column angle,intensity profile from CSV into a ProfileCurve. ParseProfileCsv walks
 * the lines, skips a header only on the first line, checks each line with ProblemOfFields and
 * requires strictly increasing angles, collecting every per-line problem. A refusal from the line
 * reader replaces those errors with a single message. Whole-curve checks run only when no errors
 * remain, and a curve that passes may still be refused as looking like radians. Any error leaves
 * the curve empty, while notes are kept.
 */
#include "korvalin/tables/data/ProfileCsv.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <fmt/format.h>

#include "korvalin/tables/data/CsvFields.h"
#include "storage/InputFileDigest.h"

namespace korvalin::tables {
namespace {

constexpr int ColumnCount = 2;

// True for the header line: the column names in order, blanks around them allowed.
bool IsHeaderLine(std::string_view text, CsvDialect dialect) {
  const auto fields = SplitFields(text, dialect);
  return FieldsAreNames(fields, {"angle", "intensity"});
}

// The problem with one line's fields, or an empty text; the angle and the
// intensity are left in `angle` and `intensity`.
std::string ProblemOfFields(const std::vector<std::string_view>& fields, CsvDialect dialect,
                            SaidAngleUnit unit, double& angle, double& intensity) {
  // One field is reported apart from other wrong counts, with the expected columns named.
  if (fields.size() == 1)
    return fmt::format("only one field; each line needs the angle and the intensity ({})",
                       ProfileCsvHeader);
  if (fields.size() != ColumnCount)
    return fmt::format("{} fields, expected {} ({})", fields.size(), ColumnCount, ProfileCsvHeader);
  const auto a = FiniteNumberOf(fields[0], dialect);
  const auto i = FiniteNumberOf(fields[1], dialect);
  if (!a) return fmt::format("angle '{}' is not a finite number", ShownField(fields[0]));
  if (!i) return fmt::format("intensity '{}' is not a finite number", ShownField(fields[1]));
  // The range check runs after conversion to degrees, so a radians angle of 3.2 becomes about
  // 183.3 degrees and is refused with both values shown.
  angle = DegreesOf(*a, unit);
  intensity = *i;
  if (angle < -ProfileAngleLimit || angle > ProfileAngleLimit)
    return unit == AngleUnit::Radians
               ? fmt::format("angle {} radians ({} degrees) is outside [-180, 180] degrees", *a,
                             angle)
               : fmt::format("angle {} is outside [-180, 180] degrees", angle);
  // A zero intensity is accepted here; a curve made only of zeros is refused later by
  // CheckWholeCurve.
  if (intensity < 0.0) return fmt::format("intensity {} is negative", intensity);
  return {};
}

// Problems of the curve as a whole, named by the file.
void CheckWholeCurve(const ProfileCurve& curve, const std::string& name,
                     std::vector<std::string>& errors) {
  const auto& angles = curve.angles;
  if (angles.size() < 2) {
    errors.push_back(
        fmt::format("{}: {} samples; a profile needs at least two", name, angles.size()));
    return;
  }
  if (std::all_of(curve.intensities.begin(), curve.intensities.end(),
                  [](double i) { return i == 0.0; }))
    errors.push_back(fmt::format("{}: every intensity is 0", name));
  // Since angles strictly increase, the last angle alone tells whether a curve that starts below 0
  // crosses to the positive side; -30,-10 and -30,0 are both refused.
  if (IsTwoSided(curve) && !(angles.back() > 0.0))
    errors.push_back(
        fmt::format("{}: the curve starts at {} degrees (two-sided) but never reaches a "
                    "positive angle",
                    name, angles.front()));
}

// The refusal of a curve whose angles all lie within RadiansLookAlike of 0,
// as a curve in radians does; nothing otherwise.
std::optional<std::string> RadiansLookAlikeRefusal(const ProfileCurve& curve,
                                                   const std::string& name) {
  const auto [least, most] = std::minmax_element(curve.angles.begin(), curve.angles.end());
  // The curve has at least two angles here because CheckWholeCurve passed, so the minmax result
  // can be dereferenced.
  if (std::max(std::fabs(*least), std::fabs(*most)) > RadiansLookAlike) return std::nullopt;
  return RadiansRefusal(name, fmt::format("every angle lies within {} of 0 (from {} to {})",
                                          RadiansLookAlike, *least, *most));
}

}  // namespace

bool IsTwoSided(const ProfileCurve& curve) {
  return !curve.angles.empty() && curve.angles.front() < 0.0;
}

ProfileReading ParseProfileCsv(std::istream& input, const std::string& name, SaidAngleUnit unit) {
  ProfileReading reading;
  CsvLines lines(input);
  ProblemList problems;
  bool first = true;
  LineNumber previousLine = 0;
  while (lines.Next()) {
    const LineNumber line = lines.Number();
    // Only the very first line may be a header; `first` is cleared either way, so a later
    // header-like line is parsed as data and fails as not a number.
    if (first && IsHeaderLine(lines.Text(), lines.Dialect())) {
      first = false;
      continue;
    }
    first = false;
    double angle = 0.0;
    double intensity = 0.0;
    // A problem the line reader reports for this line takes precedence over the field checks.
    std::string problem = lines.Problem();
    if (problem.empty())
      problem = ProblemOfFields(SplitFields(lines.Text(), lines.Dialect()), lines.Dialect(), unit,
                                angle, intensity);
    // The comparison is against the last accepted angle, so rejected lines do not move it.
    // previousLine names that accepted line. An equal angle is refused as well.
    if (problem.empty() && !reading.curve.angles.empty() && !(angle > reading.curve.angles.back()))
      problem = fmt::format("angle {} does not increase from {} on line {}", angle,
                            reading.curve.angles.back(), previousLine);
    if (!problem.empty()) {
      problems.Add(fmt::format("{} line {}: {}", name, line, problem));
      continue;
    }
    reading.curve.angles.push_back(angle);
    reading.curve.intensities.push_back(intensity);
    previousLine = line;
  }
  reading.errors = problems.Lines();
  // The refusal's message uses the line number where reading stopped.
  if (!lines.Refusal().empty())
    reading.errors = {fmt::format("{} line {}: {}", name, lines.Number(), lines.Refusal())};
  reading.notes = ReadingNotes(name, lines);
  // Whole-curve checks are skipped when any line failed, so a too-short curve is not reported on
  // top of line errors.
  if (reading.errors.empty()) CheckWholeCurve(reading.curve, name, reading.errors);
  if (!reading.errors.empty()) {
    reading.curve = {};
    return reading;
  }
  // This runs last, on a curve that is otherwise valid. When it refuses, the curve is emptied.
  if (RefusesRadiansLookAlike(unit))
    if (const auto refusal = RadiansLookAlikeRefusal(reading.curve, name)) {
      reading.errors.push_back(*refusal);
      reading.curve = {};
    }
  return reading;
}

ProfileReading ReadProfileCsv(const std::string& path, SaidAngleUnit unit) {
  DigestedInput input(path);
  // A file that cannot be opened yields one error and no notes or warnings.
  if (!input.IsOpen()) return ProfileReading{{}, {fmt::format("{}: cannot open", path)}};
  return ParseProfileCsv(input.Stream(), path, unit);
}

}  // namespace korvalin::tables
