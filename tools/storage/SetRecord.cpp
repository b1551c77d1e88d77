#include "storage/SetRecord.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include <fmt/format.h>

namespace korvalin {
namespace {

// The line that opens every record's file.
constexpr char RecordComment[] =
    "# How the 35 tables beside this file were made; written by korvalin, never read by the "
    "library";

// The separator between a key and its value.
constexpr char KeySeparator[] = ": ";

// The prefixes of the keys of the model's options, the input files and the fidelity figures.
constexpr char OptionKey[] = "option ";
constexpr char InputKey[] = "input ";
constexpr char FidelityKey[] = "fidelity";

// True for a byte a record line cannot hold as it is: the escape character,
// a control character and, in a key, the colon that ends it.
bool NeedsEscape(unsigned char c, bool inKey) {
  return c == '%' || c < 0x20 || c == 0x7F || (inKey && c == ':');
}

// TEXT with each byte that needs it written as '%' and two hexadecimal digits.
std::string Escaped(const std::string& text, bool inKey) {
  std::string escaped;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    escaped += NeedsEscape(byte, inKey) ? fmt::format("%{:02X}", byte) : std::string(1, c);
  }
  return escaped;
}

// TEXT with each '%' and two hexadecimal digits turned back into its byte;
// nothing if a '%' is not followed by two hexadecimal digits.
std::optional<std::string> Unescaped(const std::string& text) {
  std::string plain;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      plain += text[at];
      continue;
    }
    unsigned int byte = 0;
    const char* digits = text.data() + at + 1;
    const char* end = text.data() + std::min(text.size(), at + 3);
    if (end - digits != 2 || std::from_chars(digits, end, byte, 16).ptr != end) return std::nullopt;
    plain += static_cast<char>(byte);
    at += 2;
  }
  return plain;
}

// The entry of one line "key: value" (or "key:" for an empty value), or a problem.
std::optional<RecordEntry> EntryOfLine(const std::string& line) {
  const std::size_t separator = line.find(KeySeparator);
  std::string key;
  std::string value;
  if (separator != std::string::npos) {
    key = line.substr(0, separator);
    value = line.substr(separator + 2);
  } else if (!line.empty() && line.back() == ':') {
    key = line.substr(0, line.size() - 1);
  } else {
    return std::nullopt;
  }
  auto plainKey = Unescaped(key);
  auto plainValue = Unescaped(value);
  if (key.empty() || !plainKey || !plainValue) return std::nullopt;
  return RecordEntry{*plainKey, *plainValue};
}

}  // namespace

std::vector<RecordEntry> RecordEntries(const SetRecord& record) {
  std::vector<RecordEntry> entries = {
      {"format", RecordFormat},    {"tool", record.tool},   {"made", record.made},
      {"command", record.command}, {"model", record.model},
  };
  for (const auto& [option, value] : record.options) entries.push_back({OptionKey + option, value});
  for (const RecordedInput& input : record.inputs) {
    const std::string key = InputKey + input.option;
    entries.push_back({key, input.path});
    entries.push_back({key + " bytes", std::to_string(input.bytes)});
    entries.push_back({key + " sha256", input.sha256});
    if (input.pipe) entries.push_back({key + " read from", ReadFromPipe});
  }
  for (const auto& [key, value] : record.facts) entries.push_back({key, value});
  entries.push_back({"entries", record.entries});
  if (record.fidelity.empty()) entries.push_back({FidelityKey, FidelityNotMeasured});
  for (const auto& [name, value] : record.fidelity)
    entries.push_back({std::string(FidelityKey) + " " + name, value});
  return entries;
}

std::string RecordLine(const RecordEntry& entry) {
  if (entry.value.empty()) return Escaped(entry.key, true) + ":";
  return Escaped(entry.key, true) + KeySeparator + Escaped(entry.value, false);
}

std::string RecordText(const std::vector<RecordEntry>& entries) {
  std::string text = std::string(RecordComment) + "\n";
  for (const RecordEntry& entry : entries) text += RecordLine(entry) + "\n";
  return text;
}

RecordReading ReadRecordText(const std::string& text) {
  RecordReading reading;
  std::size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // written on Windows
    if (line.empty() || line[0] == '#') continue;
    if (auto entry = EntryOfLine(line)) {
      reading.entries.push_back(std::move(*entry));
      continue;
    }
    reading.problems.push_back(
        fmt::format("line {}: not \"key: value\" with '%' only before "
                    "two hexadecimal digits",
                    number));
  }
  if (RecordValue(reading.entries, "format").empty())
    reading.problems.push_back("no \"format\" line: not a record written by korvalin");
  return reading;
}

std::string RecordValue(const std::vector<RecordEntry>& entries, const std::string& key) {
  for (const RecordEntry& entry : entries)
    if (entry.key == key) return entry.value;
  return {};
}

bool HasRecordEntry(const std::vector<RecordEntry>& entries, const std::string& key) {
  for (const RecordEntry& entry : entries)
    if (entry.key == key) return true;
  return false;
}

std::string OptionRecordKey(const std::string& flag) { return OptionKey + flag; }

std::string InputSha256RecordKey(const std::string& flag) { return InputKey + flag + " sha256"; }

std::string ModelLine(const std::vector<RecordEntry>& entries) {
  std::string line = RecordValue(entries, "model");
  if (line.empty()) line = "(no model named)";
  const std::string prefix = OptionKey;
  for (const RecordEntry& entry : entries)
    if (entry.key.compare(0, prefix.size(), prefix) == 0 && !entry.value.empty())
      line += " " + entry.key.substr(prefix.size()) + " " + entry.value;
  return line;
}

}  // namespace korvalin
