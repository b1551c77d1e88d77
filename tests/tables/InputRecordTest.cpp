// A set's record names its input by the very bytes make read: through a pipe
// as from the file itself, and it says when the input was a pipe.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "storage/SetRecordFile.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin {
namespace {

// The entries of the record of the set in DIRECTORY.
std::vector<RecordEntry> RecordEntriesOf(const std::string& directory) {
  return ReadSetRecord(directory).reading.entries;
}

TEST(InputRecord, APipeIsRecordedByTheBytesThatCameThroughIt) {
  const std::string examples = KORVALIN_EXAMPLES_DIR;
  const struct {
    const char* name;
    std::string model;  // the options of make before the input's
    std::string option;
    std::string file;
  } cases[] = {
      {"measured scan", "--model measured --extend ray-frame", "--csv",
       examples + "/goniometer/scan-0-10-20.csv"},
      {"XML BSDF file", "--model bsdf-xml", "--xml", examples + "/bsdf-xml/clear-glass-klems.xml"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TemporaryDirectory directory;
    const std::string fromFile = directory.path() + "/file";
    const std::string fromPipe = directory.path() + "/pipe";
    const testing::CommandRun file = testing::RunKorvalinShell(
        fmt::format("tables make {} {} '{}' --tables '{}'", c.model, c.option, c.file, fromFile));
    ASSERT_EQ(file.exitStatus, 0) << file.Output();
    const testing::CommandRun pipe = testing::RunKorvalinShellThrough(
        fmt::format("cat '{}' |", c.file),
        fmt::format("tables make {} {} /dev/stdin --tables '{}'", c.model, c.option, fromPipe));
    ASSERT_EQ(pipe.exitStatus, 0) << pipe.Output();

    const std::string key = "input " + c.option;
    const auto fileRecord = RecordEntriesOf(fromFile);
    const auto pipeRecord = RecordEntriesOf(fromPipe);
    EXPECT_EQ(RecordValue(pipeRecord, key + " bytes"),
              std::to_string(testing::FileContent(c.file).size()));
    EXPECT_EQ(RecordValue(pipeRecord, key + " sha256"), RecordValue(fileRecord, key + " sha256"));
    EXPECT_EQ(RecordValue(pipeRecord, key + " read from"), ReadFromPipe);
    EXPECT_EQ(RecordValue(fileRecord, key + " read from"), "");
  }
}

}  // namespace
}  // namespace korvalin
