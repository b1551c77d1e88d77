// Bytes that are not UTF-8 in a path or a file korvalin reads: every --json
// document still parses, and shows each such byte as \xHH, as the text does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "common/ShownText.h"
#include "support/CommandRun.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

using Json = nlohmann::json;

TEST(ShownText, KeepsUtf8AndWritesEveryOtherByteAsItsHexadecimalDigits) {
  const struct {
    const char* name;
    std::string bytes;
    std::string shown;
  } cases[] = {
      {"ascii", "set 1/QVX", "set 1/QVX"},
      {"two, three and four bytes", "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80",
       "Jos\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"latin-1 byte", "set\xE9", "set\\xE9"},
      {"lone continuation", "a\x80z", "a\\x80z"},
      {"overlong slash", "\xC0\xAF", "\\xC0\\xAF"},
      {"surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"above U+10FFFF", "\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
      {"cut short at the end", "x\xE2\x82", "x\\xE2\\x82"},
      {"cut short before ascii", "\xE2\x82z", "\\xE2\\x82z"},
      {"NUL kept", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (const auto& c : cases) EXPECT_EQ(ShownText(c.bytes), c.shown) << c.name;
}

// A stream written in pieces: a character split between two waits for its
// last byte, and one never finished is shown byte by byte at the end.
TEST(ShownPieces, ACharacterSplitBetweenPiecesIsShownWhole) {
  ShownPieces pieces;
  EXPECT_EQ(pieces.Add("Jos\xC3"), "Jos");
  EXPECT_EQ(pieces.Add("\xA9 set\xE9 \xF0\x9F"), "\xC3\xA9 set\\xE9 ");
  EXPECT_EQ(pieces.Add("\x98"), "");
  EXPECT_EQ(pieces.Add("\x80!"), "\xF0\x9F\x98\x80!");
  EXPECT_EQ(pieces.Add("end \xE2\x82"), "end ");
  EXPECT_EQ(pieces.Rest(), "\\xE2\\x82");
  EXPECT_EQ(pieces.Rest(), "");
}

// Every command that prints JSON, on a set folder and a scan whose names end
// in the Latin-1 byte 0xE9.
class NonUtf8Names : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new TemporaryDirectory;
    const CommandRun made =
        RunKorvalin({"tables", "make", "--model", "gaussian", "--fwhm", "20", "--tables", Set()});
    ASSERT_EQ(made.exitStatus, 0) << made.Output();
    std::filesystem::copy_file(std::string(KORVALIN_EXAMPLES_DIR) + "/fit/noisy-scan.csv",
                               Directory() + "/scan\xE9.csv");
  }
  static void TearDownTestSuite() { delete directory_; }

  static std::string Directory() { return directory_->path(); }
  static std::string Set() { return Directory() + "/set\xE9"; }

  static TemporaryDirectory* directory_;
};

TemporaryDirectory* NonUtf8Names::directory_ = nullptr;

TEST_F(NonUtf8Names, EveryJsonDocumentParsesAndShowsTheByteAsTheTextDoes) {
  const std::string set = Set();
  const std::string shownSet = Directory() + "/set\\xE9";
  const struct {
    const char* command;
    std::vector<std::string> arguments;
    std::string shown;  // what the document says instead of the name
  } cases[] = {
      {"make",
       {"tables", "make", "--model", "gaussian", "--fwhm", "20", "--replace", "--tables",
        Directory() + "/made\xE9"},
       Directory() + "/made\\xE9"},
      // The record of this set holds the byte too, in its command line.
      {"check", {"tables", "check", set}, shownSet},
      {"show", {"tables", "show", set}, shownSet},
      {"fidelity", {"tables", "fidelity", set, "--model", "gaussian", "--fwhm", "20"}, shownSet},
      {"trace",
       {"trace", "--lib", BuiltModulePath(), "--tables", set, "--incidence", "0", "--rays",
        "100000"},
       shownSet},
      {"fit",
       {"fit", "--model", "gaussian", "--csv", Directory() + "/scan\xE9.csv"},
       Directory() + "/scan\\xE9.csv"},
  };
  for (const auto& c : cases) {
    const CommandRun text = RunKorvalin(c.arguments);
    // The text report and the messages: UTF-8 throughout, the name shown as in the JSON.
    EXPECT_EQ(ShownText(text.Output()), text.Output()) << c.command;
    EXPECT_NE(text.Output().find(c.shown), std::string::npos)
        << c.command << ": no " << c.shown << " in\n" << text.Output();
    std::vector<std::string> arguments = c.arguments;
    arguments.push_back("--json");
    const CommandRun json = RunKorvalin(arguments);
    EXPECT_EQ(json.exitStatus, text.exitStatus) << c.command << "\n" << json.Output();
    EXPECT_LE(json.exitStatus, 3) << c.command << "\n" << json.Output();
    Json parsed;
    ASSERT_NO_THROW(parsed = Json::parse(json.out)) << c.command << "\n" << json.Output();
    // The name as a JSON string writes it, without the quotes around it.
    const std::string quoted = Json(c.shown).dump();
    EXPECT_NE(parsed.dump().find(quoted.substr(1, quoted.size() - 2)), std::string::npos)
        << c.command << ": no " << c.shown << " in\n"
        << json.out;
  }
}

}  // namespace
}  // namespace korvalin::testing
