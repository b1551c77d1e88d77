/*
 * Lists the ways a target model and its options disagree with the record a set was made from, and
 * builds the note a command prints about them. Option values are compared as numbers when both
 * sides parse as finite numbers, and as text otherwise. Input files are compared by their SHA-256
 * digest.
 */
#include "korvalin/tables/commands/TargetAgainstRecord.h"

#include <optional>

#include <fmt/format.h>

#include "korvalin/tables/data/CsvFields.h"
#include "storage/InputFileDigest.h"

namespace korvalin::tables {
namespace {

// TEXT as a finite number, when it is one (as the options' values are read).
std::optional<double> NumberOf(const std::string& text) {
  return FiniteNumberOf(text);
}

// Whether two values of an option say the same: equal numbers, or equal texts.
bool SameValue(const std::string& a, const std::string& b) {
  const auto x = NumberOf(a);
  const auto y = NumberOf(b);
  // Numbers compare by value, so "0.5" and "5e-1" count as the same. Anything else must match as
  // text exactly.
  if (x && y) return *x == *y;
  return a == b;
}

}  // namespace

std::vector<std::string> TargetContradictions(const ModelChoice& target,
                                              const SetRecordFile& record) {
  const auto& entries = record.reading.entries;
  const std::string model = RecordValue(entries, "model");
  // With no record, an unreadable record or no recorded model, nothing can be contradicted.
  if (!record.present || !record.unreadable.empty() || model.empty()) return {};
  // A different model returns this one line at once, and no options are compared.
  if (model != target.model) return {fmt::format("the model is {}, not {}", target.model, model)};
  std::vector<std::string> contradictions;
  for (const auto& [option, value] : OptionValues(target)) {
    const std::string& flag = option->flag;
    if (option->kind == OptionKind::InputFile) {
      const std::string recorded = RecordValue(entries, InputSha256RecordKey(flag));
      // If either side lacks the file, there is nothing to compare.
      if (value.empty() || recorded.empty()) continue;
      const ToolResult<RecordedInput> given = RecordInputFile(flag, value);
      // If the given file cannot be read and hashed, no contradiction is reported for it.
      if (given && given->sha256 != recorded)
        contradictions.push_back(
            fmt::format("{} {} holds other bytes than the file the set was made from (SHA-256 "
                        "{}, not {})",
                        flag, value, given->sha256, recorded));
      continue;
    }
    // Only options the record names are compared; a recorded empty value is still compared and
    // shown as "not given".
    if (!HasRecordEntry(entries, OptionRecordKey(flag))) continue;
    const std::string recorded = RecordValue(entries, OptionRecordKey(flag));
    if (!SameValue(value, recorded))
      contradictions.push_back(fmt::format("{} is {}, not {}", flag,
                                           value.empty() ? "not given" : value,
                                           recorded.empty() ? "not given" : recorded));
  }
  return contradictions;
}

std::string ContradictionNote(const std::vector<std::string>& contradictions,
                              const SetRecordFile& record) {
  // An empty string tells the caller there is nothing to print.
  if (contradictions.empty()) return {};
  return fmt::format(
      "the target contradicts the set's record, which says it was made from {}: {}; the figures "
      "measure the set against a target it was not made for",
      ModelLine(record.reading.entries), fmt::join(contradictions, "; "));
}

}  // namespace korvalin::tables
