// The record of how a table set was made, written beside its 35 tables as a
// small text file that people and tools read: one "key: value" line per
// entry, in a fixed order, after a comment line that says what the file is.
//
//   format: korvalin table set record 1
//   tool: korvalin 1.0.0
//   made: 2025-06-01T10:22:03Z
//   command: korvalin tables make --model gaussian --fwhm 20 --tables set1
//   model: gaussian
//   option --fwhm: 20                      every option of the model, defaults too
//   input --csv: /data/scan.csv            each input file, by the option naming it
//   input --csv bytes: 1048576
//   input --csv sha256: 9f86d081884c7d65...
//   input --csv read from: a pipe           only for an input that was a pipe
//   transmittance 101: 0.81                facts of the model's data, when it has any
//   entries: quantiles                     how the builder fills the tables
//   fidelity: not measured                 or "fidelity NAME: VALUE" lines
//
// Keys and values are single lines: a '%', a control character (and in a key a
// ':') is written as '%' and two hexadecimal digits. Readers keep entries they
// do not know, so later versions may add keys.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace korvalin {

// The first entry of every record: what the file is and the version of its layout.
inline constexpr char RecordFormat[] = "korvalin table set record 1";

// The value of "fidelity" for a set made without measuring it (`make` without --fidelity).
inline constexpr char FidelityNotMeasured[] = "not measured";

// An input file of a set: the option that named it, its absolute path, its
// size in bytes and its SHA-256 as lowercase hexadecimal digits, of the
// bytes read; and whether it was a pipe, whose path names nothing afterwards.
struct RecordedInput {
  std::string option;
  std::string path;
  std::uintmax_t bytes = 0;
  std::string sha256;
  bool pipe = false;
};

// The value of "input OPTION read from" for an input that was a pipe.
inline constexpr char ReadFromPipe[] = "a pipe";

// A name and its value, as text.
using NamedValue = std::pair<std::string, std::string>;

// What a record holds.
struct SetRecord {
  std::string tool;                 // "korvalin 1.0.0"
  std::string made;                 // UTC, ISO 8601, to the second
  std::string command;              // the whole command line, the program by its file name
  std::string model;                // the model or data source
  std::vector<NamedValue> options;  // every option of the model with its value, defaults included
  std::vector<RecordedInput> inputs;
  std::vector<NamedValue> facts;  // what the data say beside the tables, e.g. transmittances
  std::string entries;               // how the builder filled the entries: "quantiles", ...
  std::vector<NamedValue> fidelity;  // figures of the fidelity report; none until measured
};

// One "key: value" line of a record.
struct RecordEntry {
  std::string key;
  std::string value;
  bool operator==(const RecordEntry& other) const {
    return key == other.key && value == other.value;
  }
};

// "key: value", for test failures.
inline void PrintTo(const RecordEntry& entry, std::ostream* out) {
  *out << entry.key << ": " << entry.value;
}

// The entries of a record, in the order they are written.
std::vector<RecordEntry> RecordEntries(const SetRecord& record);

// The line of one entry as a record's file holds it: "key: value", escaped.
std::string RecordLine(const RecordEntry& entry);

// The text of a record's file: the comment line, then one line per entry.
std::string RecordText(const std::vector<RecordEntry>& entries);

// The entries of a record's text, and a message for every line that is not an
// entry ("line 3: ..."); comment lines (#) and empty lines are skipped.
struct RecordReading {
  std::vector<RecordEntry> entries;
  std::vector<std::string> problems;
};
RecordReading ReadRecordText(const std::string& text);

// The value of the first entry with KEY, or empty.
std::string RecordValue(const std::vector<RecordEntry>& entries, const std::string& key);

// Whether the record has an entry KEY.
bool HasRecordEntry(const std::vector<RecordEntry>& entries, const std::string& key);

// The keys of a model's option FLAG ("option --fwhm") and of the SHA-256 of the
// input file an option names ("input --csv sha256").
std::string OptionRecordKey(const std::string& flag);
std::string InputSha256RecordKey(const std::string& flag);

// The model and its options in one line, "gaussian --fwhm 20", from a record's entries.
std::string ModelLine(const std::vector<RecordEntry>& entries);

}  // namespace korvalin
