// The record file of a set on disk, read for `tables show`, `tables check`
// and for make's message about a set it would replace.
#pragma once

#include <cstdint>
#include <string>

#include "storage/SetRecord.h"

namespace korvalin {

// Larger than any record make writes by far: a larger file is no record.
inline constexpr std::uintmax_t MaxRecordBytes = 1 << 20;

// A set's record file as found: absent, unreadable, or read (with the
// problems of lines that are not entries).
struct SetRecordFile {
  std::string path;
  bool present = false;
  std::string unreadable;  // why a present file could not be read; empty if it was
  RecordReading reading;
};

// The record of the set under DIRECTORY (DIR/QVX/Korvalin_48207-record.txt).
SetRecordFile ReadSetRecord(const std::string& directory);

// The set in one line: "gaussian --fwhm 20, made 2025-06-01T10:22:03Z by
// korvalin 1.0.0", or that it has no record, or that its record cannot be read.
std::string SetSummary(const SetRecordFile& record);

}  // namespace korvalin
