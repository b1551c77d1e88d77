/*
 * Writes and reads the fit file. FitFileText puts out the comment lines, then the warning
 * comments, the model line, each parameter and, only when it is positive, the floor. ParseFitFile
 * takes the text through EntriesOf, which builds a map from key to its first value and line, and
 * collects the warning comments through the CsvLines comment callback. It then checks the model,
 * each key the model lists, and the floor, erasing each entry as it is used. Whatever is left over
 * is an unknown key. Every problem goes into one ProblemList, and any problem at all replaces the
 * model with the list of errors.
 */
#include "korvalin/tables/data/FitFile.h"

#include <algorithm>
#include <fstream>
#include <map>

#include <fmt/format.h>

#include "common/ToolResult.h"
#include "korvalin/tables/data/CsvFields.h"
#include "storage/InputFileDigest.h"

namespace korvalin::tables {
namespace {

constexpr char FloorKey[] = "floor";
constexpr char ModelKey[] = "model";
// The most distinct keys kept: a fit file has the model, its parameters and the floor.
constexpr std::size_t MostKeys = 32;

// Warnings kept from a fit file's comments; a fit writes a few.
constexpr std::size_t MostWarnings = 32;

// A key's value and the line it was given on.
struct Entry {
  std::string value;
  LineNumber line;
};

// The "key value" entries of the text, problems of layout and repeated keys
// into `problems`, the warnings its comments carry into `warnings`; or why the
// text cannot be read as lines.
ToolResult<std::map<std::string, Entry>> EntriesOf(std::istream& input, const std::string& name,
                                                   ProblemList& problems,
                                                   std::vector<std::string>& warnings) {
  std::map<std::string, Entry> entries;
  CsvLines lines(input);
  // The callback runs from inside Next for each comment line; rfind at 0 tests for the prefix, and
  // warnings past MostWarnings are dropped without a problem.
  lines.OnComment([&](std::string_view comment) {
    if (comment.rfind(WarningComment, 0) == 0 && warnings.size() < MostWarnings)
      warnings.emplace_back(Trimmed(comment.substr(std::string_view(WarningComment).size())));
  });
  while (lines.Next()) {
    const std::string_view trimmed = Trimmed(lines.Text());
    const LineNumber line = lines.Number();
    // The key ends at the first space or tab, and the value is the rest, trimmed: "fwhm \t 2.5"
    // gives key "fwhm" and value "2.5". Keys compare case-sensitively.
    const auto space = trimmed.find_first_of(" \t");
    if (space == std::string_view::npos) {
      problems.Add(fmt::format("{} line {}: '{}' has no value (lines are \"key value\")", name,
                               line, ShownField(trimmed)));
      continue;
    }
    const std::string key(trimmed.substr(0, space));
    const std::string value(Trimmed(trimmed.substr(space)));
    // The cap applies only to new keys, so at 32 keys a repeat of a known key is still reported as
    // a repeat.
    if (entries.size() == MostKeys && entries.count(key) == 0) {
      problems.Add(fmt::format("{} line {}: more than {} keys; a fit file has a few", name, line,
                               MostKeys));
      continue;
    }
    // try_emplace keeps the first value given; a repeat is reported with the line of that first
    // one.
    const auto [entry, added] = entries.try_emplace(key, Entry{value, line});
    if (!added)
      problems.Add(fmt::format("{} line {}: {} repeats line {}", name, line, ShownField(key),
                               entry->second.line));
  }
  // A refusal discards any layout problems already found and becomes the only error.
  if (!lines.Refusal().empty())
    return ToolError{fmt::format("{} line {}: {}", name, lines.Number(), lines.Refusal())};
  return entries;
}

// The value of a parameter: a positive finite number (0 or more for the floor, g).
std::optional<double> ParameterValue(const std::string& key, const std::string& text) {
  // The default dialect takes only a decimal point, so "1,5" is no number here.
  const auto value = FiniteNumberOf(text);
  if (!value) return std::nullopt;
  const bool zeroAllowed = key == FloorKey || key == "g";
  // The finite value must be above 0, so "fwhm 0" fails; the floor and g need only be 0 or more,
  // so "g 0" passes.
  if (zeroAllowed ? *value < 0.0 : !(*value > 0.0)) return std::nullopt;
  return value;
}

}  // namespace

std::vector<std::string> FitFileKeysOf(const std::string& model) {
  if (model == "gaussian") return {"fwhm"};
  if (model == "elliptical") return {"fwhm-a", "fwhm-b"};
  if (model == "abg") return {"A", "B", "g"};
  return {};
}

std::string FitFileText(const FittedModel& fitted, const std::vector<std::string>& comments,
                        const std::vector<std::string>& warnings) {
  std::string text;
  for (const auto& comment : comments) text += fmt::format("# {}\n", comment);
  for (const auto& warning : warnings) text += fmt::format("{}{}\n", WarningComment, warning);
  text += fmt::format("{} {}\n", ModelKey, fitted.model);
  // {:.17g} prints enough significant digits for the text to read back as the same double.
  for (const auto& [key, value] : fitted.parameters)
    text += fmt::format("{} {:.17g}\n", key, value);
  // A floor of 0 is left out, and reading such a file gives the same default floor of 0.
  if (fitted.floor > 0.0) text += fmt::format("{} {:.17g}\n", FloorKey, fitted.floor);
  return text;
}

FitFileReading ParseFitFile(std::istream& input, const std::string& name) {
  FitFileReading reading;
  ProblemList problems;
  auto read = EntriesOf(input, name, problems, reading.warnings);
  if (!read) return FitFileReading{{}, {read.error()}};
  auto& entries = *read;
  const auto model = entries.find(ModelKey);
  if (model == entries.end()) {
    problems.Add(fmt::format("{}: no '{}' line (gaussian, elliptical or abg)", name, ModelKey));
    // Without a model there is no key list, so nothing else is checked.
    return FitFileReading{{}, problems.Lines()};
  }
  const std::vector<std::string> keys = FitFileKeysOf(model->second.value);
  // An unknown model is reported, but reading goes on: its key list is empty, so the parameter
  // loop and the leftover check both do nothing.
  if (keys.empty())
    problems.Add(
        fmt::format("{} line {}: unknown model '{}' (gaussian, elliptical or abg)", name,
                    model->second.line, model->second.value));
  reading.fitted.model = model->second.value;
  // Each used entry is erased so that the final loop sees only keys nothing consumed.
  entries.erase(model);
  for (const auto& key : keys) {
    const auto entry = entries.find(key);
    if (entry == entries.end()) {
      problems.Add(
          fmt::format("{}: model {} needs a '{}' line", name, reading.fitted.model, key));
      continue;
    }
    const auto value = ParameterValue(key, entry->second.value);
    if (!value)
      problems.Add(fmt::format("{} line {}: {} '{}' is not a {} finite number", name,
                                           entry->second.line, key, entry->second.value,
                                           key == "g" ? "non-negative" : "positive"));
    else
      reading.fitted.parameters.emplace_back(key, *value);
    // An invalid parameter is erased too, so it is not reported a second time as unknown.
    entries.erase(entry);
  }
  // The floor may come with any model, and it is optional.
  if (const auto floor = entries.find(FloorKey); floor != entries.end()) {
    const auto value = ParameterValue(FloorKey, floor->second.value);
    if (!value)
      problems.Add(
          fmt::format("{} line {}: floor '{}' is not a non-negative finite number", name,
                      floor->second.line, floor->second.value));
    else
      reading.fitted.floor = *value;
    entries.erase(floor);
  }
  for (const auto& [key, entry] : entries)
    if (!keys.empty())
      problems.Add(fmt::format("{} line {}: '{}' is not a parameter of model {}", name,
                                           entry.line, key, reading.fitted.model));
  // The errors go into a new reading, so it carries no model and no warnings.
  if (!problems.Empty()) return FitFileReading{{}, problems.Lines()};
  return reading;
}

FitFileReading ReadFitFile(const std::string& path) {
  DigestedInput input(path);
  if (!input.IsOpen()) return FitFileReading{{}, {fmt::format("{}: cannot open", path)}};
  return ParseFitFile(input.Stream(), path);
}

}  // namespace korvalin::tables
