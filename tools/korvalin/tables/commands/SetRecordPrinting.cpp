/*
 * Reports a set's record, already read, as text or as JSON. The text form prints one of three
 * states: missing, unreadable, or read with its entries and problems. Both forms add the leftover
 * folders that DescribeLeftovers finds in the directory.
 */
#include "korvalin/tables/commands/SetRecordPrinting.h"

#include <fmt/format.h>

#include "storage/SetLeftovers.h"

namespace korvalin::tables {

void PrintSetRecord(const std::string& directory, const SetRecordFile& record) {
  if (!record.present) {
    fmt::print(
        "record: none ({} is missing: the set was made by hand or by a korvalin older "
        "than records)\n",
        record.path);
  } else if (!record.unreadable.empty()) {
    // When reading failed, no entries or problems are printed, only the reason.
    fmt::print("record: {}: cannot be read: {}\n", record.path, record.unreadable);
  } else {
    fmt::print("record: {}\n", record.path);
    for (const RecordEntry& entry : record.reading.entries) fmt::print("  {}\n", RecordLine(entry));
    for (const std::string& problem : record.reading.problems)
      fmt::print("note: {}: {}\n", record.path, problem);
  }
  // Leftovers are listed in each of the three states, including when the record is missing.
  for (const std::string& leftover : DescribeLeftovers(directory))
    fmt::print("note: {}\n", leftover);
}

cli::Json SetRecordJson(const std::string& directory, const SetRecordFile& record) {
  // Starting from an empty array makes "entries" [] rather than null when the record has none.
  cli::Json entries = cli::Json::array();
  for (const RecordEntry& entry : record.reading.entries)
    entries.push_back({{"key", entry.key}, {"value", entry.value}});
  // The JSON keeps every field in every state; a reader tells the states apart by "present" and
  // "unreadable".
  return {{"path", record.path},
          {"present", record.present},
          {"unreadable", record.unreadable},
          {"entries", entries},
          {"notes", record.reading.problems},
          {"leftovers", DescribeLeftovers(directory)}};
}

}  // namespace korvalin::tables
