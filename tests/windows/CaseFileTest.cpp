// The case files of the case host: every value crosses exactly, every bad line
// is named, and the host refuses what it cannot run with a non-zero exit.
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "CaseFile.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

// Compares bit texts rather than values, so -0.0 against 0.0 and NaN, which never equals itself,
// are still checked exactly.
TEST(CaseFile, DoublesCrossAsTheirExactBits) {
  const double values[] = {0.0,
                           -0.0,
                           1.0,
                           -1.0,
                           0.1,
                           std::nextafter(1.0, 2.0),
                           std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()};
  for (double value : values) {
    // A value whose text failed to parse comes back empty and stops the test at the ASSERT before
    // the dereference.
    const auto back = DoubleFromBits(DoubleToBits(value));
    ASSERT_TRUE(back.has_value()) << value;
    EXPECT_EQ(DoubleToBits(*back), DoubleToBits(value));
  }
  // Fixes the text form as 16 lowercase hex digits of the bit pattern, sign bit first: -0.0
  // differs from 0.0 only in its leading digit.
  EXPECT_EQ(DoubleToBits(1.0), "3ff0000000000000");
  EXPECT_EQ(DoubleToBits(-0.0), "8000000000000000");
}

// Formats each command, parses it back and formats again; comparing the two texts checks the round
// trip without needing equality on the command variant.
TEST(CaseFile, EveryCommandReadsBackAsWritten) {
  // Includes NaN and -0.0 among the eight values, so the round trip must keep their bits.
  const ScatterCommand call{12345.9, std::nan(""), -0.0, 0.1, 0.99, 0.0, 0.0, -1.0};
  const std::vector<CaseCommand> commands{DirectoryCommand{"tables set"},
                                          DirectoryCommand{""},
                                          UnterminatedDirectoryCommand{},
                                          call,
                                          CaptionCommand{255},
                                          HookCommand{}};
  for (const CaseCommand& command : commands) {
    const std::string line = FormatCaseLine(command);
    // The appended carriage return checks that a line read from a file with CRLF endings still
    // parses.
    const ParsedCaseLine parsed = ParseCaseLine(line + "\r");
    ASSERT_TRUE(parsed.command.has_value()) << line << ": " << parsed.error.value_or("");
    EXPECT_EQ(FormatCaseLine(*parsed.command), line);
  }
}

TEST(CaseFile, BlankAndCommentLinesAreSkipped) {
  // Each line must give neither a command nor an error; a "#" line is skipped even when its rest
  // would be a valid command, and a lone carriage return counts as blank.
  for (const std::string line : {"", "   ", "# scatter 1 2", "\r"}) {
    const ParsedCaseLine parsed = ParseCaseLine(line);
    EXPECT_FALSE(parsed.command.has_value()) << line;
    EXPECT_FALSE(parsed.error.has_value()) << line;
  }
}

// Each bad line must give no command and an error containing the listed fragment; matching a
// substring leaves the rest of the wording free. "hook now" shows that hook takes no parameters,
// yet the error names the command as unknown.
TEST(CaseFile, BadLinesSayWhatIsWrong) {
  const std::string one = "3ff0000000000000";
  const struct {
    std::string line;
    std::string message;
  } cases[] = {
      {"scatter " + one, "takes 8 values"},
      {"scatter 1 2 3 4 5 6 7 8", "'1' is not 16 hex digits"},
      {"scatter " + one + " " + one + " " + one + " " + one + " " + one + " " + one + " " + one +
           " 3ff000000000000g",
       "'3ff000000000000g' is not 16 hex digits"},
      {"caption 256", "from 0 to 255"},
      {"caption -1", "from 0 to 255"},
      {"caption", "from 0 to 255"},
      {"hook now", "unknown command 'hook'"},
      {"scatterx", "unknown command 'scatterx'"},
  };
  for (const auto& c : cases) {
    const ParsedCaseLine parsed = ParseCaseLine(c.line);
    EXPECT_FALSE(parsed.command.has_value()) << c.line;
    // value_or("") turns a missing error into a failed find instead of an empty optional
    // dereference.
    EXPECT_NE(parsed.error.value_or("").find(c.message), std::string::npos)
        << c.line << " gave: " << parsed.error.value_or("no error");
  }
}

// Runs the Linux case host in `directory`; its exit status and messages.
std::pair<int, std::string> RunHost(const std::string& directory, const std::string& library,
                                    const std::string& cases) {
  const std::string messages = directory + "/messages.txt";
  // The host runs inside `directory`, so its results file and messages file land there; only
  // standard error is captured.
  const std::string command = "cd '" + directory + "' && '" + KORVALIN_LINUX_CASE_HOST + "' '" +
                              library + "' '" + cases + "' results.txt 2> messages.txt";
  const int status = std::system(command.c_str());
  std::ifstream file(messages);
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  // A host stopped by a signal reports -1, which matches none of the expected statuses.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

// Expected statuses are 2 for a case file that cannot be opened or holds a line the host cannot
// run, 1 for a library that fails to load, and 0 for a clean run.
TEST(CaseHost, RefusesWhatItCannotRunNamingTheFileOrLine) {
  TemporaryDirectory directory;
  // The bad line comes after a comment line, so the expected "bad.txt:3" shows the number counts
  // every line, comments included.
  std::ofstream(directory.path() + "/bad.txt") << "caption 1\n# fine so far\ncaption 300\n";
  std::ofstream(directory.path() + "/good.txt") << "caption 1\n";
  std::ofstream(directory.path() + "/hook.txt") << "hook\n";
  const std::string module = BuiltModulePath();
  const struct {
    std::string library, cases;
    int status;
    std::string message;
  } cases[] = {
      {module, "bad.txt", 2, "bad.txt:3: caption takes one parameter number from 0 to 255"},
      {module, "absent.txt", 2, "absent.txt: cannot open the case file"},
      {module, "hook.txt", 2, "hook.txt:1: this platform's libraries have no load/unload hook"},
      {directory.path() + "/absent.so", "good.txt", 1, "absent.so: cannot load the library"},
      {module, "good.txt", 0, ""},
  };
  // For the clean run the expected message is empty and find("") always returns 0, so only the
  // status is checked.
  for (const auto& c : cases) {
    const auto [status, messages] = RunHost(directory.path(), c.library, c.cases);
    EXPECT_EQ(status, c.status) << c.cases << ": " << messages;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  }
}

}  // namespace
}  // namespace korvalin::testing
