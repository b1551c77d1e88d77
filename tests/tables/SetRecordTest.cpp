// The record of a set: SHA-256 against the published test vectors, the
// digest of an input file against the system's sha256sum, the entries of a
// record field by field, and its text read back exactly, whatever its values hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/InputFileDigest.h"
#include "storage/SetRecord.h"
#include "storage/Sha256.h"
#include "support/TemporaryDirectory.h"

namespace korvalin {
namespace {

// The test vectors of the SHA-256 standard (FIPS 180-2 and its examples).
TEST(Sha256, GivesTheStandardsDigests) {
  // Each vector is checked twice: hashed in one call, and fed in pieces.
  const struct {
    std::string message;
    const char* digest;
  } vectors[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.message.substr(0, 20));
    EXPECT_EQ(Sha256Hex(v.message), v.digest);
    // The same bytes in uneven pieces.
    Sha256 digest;
    // Piece sizes run 1, 4, 13, 40, 121, and so on, so piece edges fall at uneven points across
    // the 64-byte blocks. substr cuts the last piece at the end. The empty message adds nothing.
    for (std::size_t at = 0, piece = 1; at < v.message.size(); at += piece, piece = piece * 3 + 1)
      digest.Add(std::string_view(v.message).substr(at, piece));
    EXPECT_EQ(digest.HexDigest(), v.digest);
  }
}

// The standard output of a shell command.
std::string OutputOf(const std::string& command) {
  std::string output;
  if (std::FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    pclose(pipe);
  }
  return output;
}

// An input file larger than one piece read, against coreutils' sha256sum.
TEST(InputFileDigest, GivesThePathTheSizeAndTheDigestOfTheFile) {
  const testing::TemporaryDirectory directory;
  const std::string path = directory.path() + "/scan with spaces.csv";
  std::string bytes;
  // Writing numbers until past 3.5 million bytes gives a file larger than one piece read, with
  // varied bytes rather than one repeated pattern.
  for (int i = 0; bytes.size() < 3'500'000; ++i)
    bytes += std::to_string(i % 10007 * 7919 % 10007) + ",";
  std::ofstream(path, std::ios::binary) << bytes;

  const auto recorded = RecordInputFile("--csv", path);
  ASSERT_TRUE(recorded.ok()) << recorded.error();
  const RecordedInput& input = *recorded;
  EXPECT_EQ(input.option, "--csv");
  EXPECT_EQ(input.path, path);
  EXPECT_EQ(input.bytes, bytes.size());
  // The path has spaces, so it is single-quoted for the shell.
  const std::string sha256sum = OutputOf("sha256sum '" + path + "'");
  ASSERT_GE(sha256sum.size(), 64u) << "sha256sum is missing";
  // The first 64 characters of sha256sum's output line are the hex digest.
  EXPECT_EQ(input.sha256, sha256sum.substr(0, 64));

  // A missing file fails with a message naming it, not with an empty digest.
  const auto missing = RecordInputFile("--csv", directory.path() + "/none.csv");
  ASSERT_FALSE(missing.ok());
  EXPECT_NE(missing.error().find("none.csv: cannot read it"), std::string::npos);
}

// This is a fixed record with one empty option value and one input. Fidelity is left unset, so its
// entries end with "not measured".
SetRecord MeasuredRecord() {
  SetRecord record;
  record.tool = "korvalin 1.2.3";
  record.made = "2025-06-01T10:22:03Z";
  record.command = "korvalin tables make --model measured --csv scan.csv --out set";
  record.model = "measured";
  record.options = {{"--csv", "scan.csv"}, {"--extend", ""}, {"--quantity", "intensity"}};
  record.inputs = {{"--csv", "/data/scan.csv", 1234, "9f86d081884c7d659a2feaa0c55ad015"}};
  record.entries = "quantiles";
  return record;
}

TEST(SetRecord, HoldsEveryFieldInItsOrder) {
  const std::vector<RecordEntry> expected = {
      {"format", "korvalin table set record 1"},
      {"tool", "korvalin 1.2.3"},
      {"made", "2025-06-01T10:22:03Z"},
      {"command", "korvalin tables make --model measured --csv scan.csv --out set"},
      {"model", "measured"},
      {"option --csv", "scan.csv"},
      {"option --extend", ""},
      {"option --quantity", "intensity"},
      {"input --csv", "/data/scan.csv"},
      {"input --csv bytes", "1234"},
      {"input --csv sha256", "9f86d081884c7d659a2feaa0c55ad015"},
      {"entries", "quantiles"},
      {"fidelity", "not measured"},
  };
  EXPECT_EQ(RecordEntries(MeasuredRecord()), expected);
  // ModelLine leaves out the option with an empty value: --extend "" is missing from "measured
  // --csv scan.csv --quantity intensity".
  EXPECT_EQ(ModelLine(expected), "measured --csv scan.csv --quantity intensity");

  // Measured figures take the place of "not measured".
  SetRecord measured = MeasuredRecord();
  // Each fidelity figure becomes a "fidelity KEY" entry at the end and replaces the single
  // "fidelity" line, so looking up "fidelity" gives "".
  measured.fidelity = {{"rms", "0.8%"}, {"worst node", "503"}};
  const auto entries = RecordEntries(measured);
  EXPECT_EQ(std::vector<RecordEntry>(entries.end() - 2, entries.end()),
            (std::vector<RecordEntry>{{"fidelity rms", "0.8%"}, {"fidelity worst node", "503"}}));
  EXPECT_EQ(RecordValue(entries, "fidelity"), "");
}

// Every key and value, however awkward, reads back as it was written.
TEST(SetRecord, TextReadsBackExactly) {
  std::vector<RecordEntry> entries = RecordEntries(MeasuredRecord());
  const std::vector<RecordEntry> awkward = {
      {"command", "korvalin tables make --csv \"C:\\My data\\scan 100%.csv\" --out C:\\sets"},
      {"option --note", "two\nlines and a\ttab and a return\r"},
      {"input --csv", "/data/ünïcødé/scan.csv"},
      {"key: with a colon", "value: with a colon"},
      {"option --empty", ""},
      {"option --spaces", "  leading and trailing  "},
      {"option --percent", "%41 is not A"},
  };
  entries.insert(entries.end(), awkward.begin(), awkward.end());
  const std::string text = RecordText(entries);
  // The text holds one newline per entry plus one for the leading comment line, so tabs, carriage
  // returns and newlines inside values must be escaped.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + static_cast<long>(entries.size()))
      << "one line per entry after the comment";
  const RecordReading reading = ReadRecordText(text);
  EXPECT_TRUE(reading.problems.empty()) << reading.problems.front();
  EXPECT_EQ(reading.entries, entries);

  // A record saved again on Windows, with "\r\n" line ends, reads the same.
  std::string windows;
  // Each "\n" becomes "\r\n" to mimic a file saved with Windows line ends.
  for (const char c : text) windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ReadRecordText(windows).entries, entries);
}

TEST(SetRecord, LinesThatAreNotEntriesAreNamed) {
  // Comment and blank lines are skipped. "last:" counts as an entry with an empty value even
  // without a final newline.
  const RecordReading reading = ReadRecordText(
      "# a comment\n\nmodel: gaussian\nno separator here\noption --fwhm: 50%\nlast:");
  EXPECT_EQ(reading.entries, (std::vector<RecordEntry>{{"model", "gaussian"}, {"last", ""}}));
  const std::vector<std::string> problems = {
      "line 4: not \"key: value\" with '%' only before two hexadecimal digits",
      "line 5: not \"key: value\" with '%' only before two hexadecimal digits",
      "no \"format\" line: not a record written by korvalin",
  };
  EXPECT_EQ(reading.problems, problems);
}

}  // namespace
}  // namespace korvalin
