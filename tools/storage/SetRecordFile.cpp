/*
 * Reads a set's record file by its path on disk and condenses it to one line. ReadSetRecord sorts
 * the file into absent, present but unreadable (size unknown, over MaxRecordBytes, or a failed
 * read) or parsed; SetSummary turns that result into text.
 */
#include "storage/SetRecordFile.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include <fmt/format.h>

#include "storage/SetFolderNames.h"

namespace korvalin {

SetRecordFile ReadSetRecord(const std::string& directory) {
  SetRecordFile record;
  record.path = RecordFilePath(directory);
  std::error_code error;
  const auto status = std::filesystem::status(record.path, error);
  // Only a missing file leaves present false; any other outcome counts as a record that exists.
  if (status.type() == std::filesystem::file_type::not_found) return record;
  record.present = true;
  const std::uintmax_t bytes = std::filesystem::file_size(record.path, error);
  if (error) {
    record.unreadable = error.message();
    return record;
  }
  // The size is checked before reading, so an oversized file is never pulled into memory.
  if (bytes > MaxRecordBytes) {
    record.unreadable = fmt::format("{} bytes, far more than a record holds", bytes);
    return record;
  }
  std::ifstream file(record.path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    record.unreadable = "cannot read it";
    return record;
  }
  record.reading = ReadRecordText(text.str());
  return record;
}

std::string SetSummary(const SetRecordFile& record) {
  if (!record.present) return "no record (made by hand or by a korvalin older than records)";
  if (!record.unreadable.empty())
    return fmt::format("its record cannot be read: {}", record.unreadable);
  const auto& entries = record.reading.entries;
  std::string summary = ModelLine(entries);
  // Each part is appended only when its entry is nonempty, giving e.g. "gaussian --fwhm 20, made
  // 2025-06-01T10:22:03Z by korvalin 1.0.0".
  if (const std::string made = RecordValue(entries, "made"); !made.empty())
    summary += ", made " + made;
  if (const std::string tool = RecordValue(entries, "tool"); !tool.empty())
    summary += " by " + tool;
  return summary;
}

}  // namespace korvalin
