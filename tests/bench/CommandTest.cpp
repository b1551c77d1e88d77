// `korvalin bench` end to end against the built module, with a few short
// passes: every figure printed and positive, the scratch table set removed,
// the user's own table set, and the message and exit status of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "korvalin/bench/ScatterMix.h"
#include "support/CommandRun.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::bench {
namespace {

using testing::CommandRun;
using testing::RunKorvalin;

// Options that keep a run under a second.
const std::vector<std::string> ShortRun = {"--rounds", "3", "--calls", "2000", "--threads", "2"};

// Builds "bench --lib LIBRARY", then ShortRun's options, then MORE, so options in MORE (such as
// {"--tables", dir}) come after those of ShortRun on the command line.
std::vector<std::string> BenchArguments(const std::string& library,
                                        std::vector<std::string> more = {}) {
  std::vector<std::string> arguments = {"bench", "--lib", library};
  arguments.insert(arguments.end(), ShortRun.begin(), ShortRun.end());
  arguments.insert(arguments.end(), more.begin(), more.end());
  return arguments;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream input(text);
  // getline strips each '\n' and still keeps a last line that has none, so output ending in a
  // newline gives no empty final line.
  for (std::string line; std::getline(input, line);) lines.push_back(line);
  return lines;
}

// The four lines of figures after the library and table set lines: each
// number positive, the rounds and calls those of ShortRun.
void ExpectFigures(const std::vector<std::string>& lines) {
  // Six lines: library, table set, then the four figure lines. The ASSERT returns before lines[2]
  // to lines[5] are indexed when the count is wrong.
  ASSERT_EQ(lines.size(), 6u);
  double mix = 0, floor = 0, ratio = 0, normal = 0, oblique = 0, mixScaling = 0, floorScaling = 0;
  int rounds = 0, threads = 0, floorThreads = 0;
  long calls = 0, threadCalls = 0;
  // sscanf returns the count of fields it converted, so 5 means every literal word up to the last
  // number matched and each number was read. A space in the format matches any run of whitespace.
  EXPECT_EQ(
      std::sscanf(lines[2].c_str(),
                  "mix %lf ns per call floor %lf ns %lf x floor (median of %d rounds of %ld calls)",
                  &mix, &floor, &ratio, &rounds, &calls),
      5)
      << lines[2];
  EXPECT_EQ(std::sscanf(lines[3].c_str(), "normal %lf ns per call (incidence 0 deg)", &normal), 1)
      << lines[3];
  EXPECT_EQ(std::sscanf(lines[4].c_str(),
                        "oblique %lf ns per call (incidence 12 deg at azimuth 37 deg)", &oblique),
            1)
      << lines[4];
  EXPECT_EQ(std::sscanf(lines[5].c_str(),
                        "mix on %d threads: %lf of linear floor on %d threads: %lf of linear "
                        "(median of 3 rounds of %ld calls per thread)",
                        &threads, &mixScaling, &floorThreads, &floorScaling, &threadCalls),
            5)
      << lines[5];
  // Only the timing figures must be positive; the integer counts are compared with ShortRun's
  // values below.
  for (double figure : {mix, floor, ratio, normal, oblique, mixScaling, floorScaling})
    EXPECT_GT(figure, 0.0) << lines[2] << "\n" << lines[5];
  EXPECT_EQ(rounds, 3);
  EXPECT_EQ(calls, 2000);
  // The per-thread count equals --calls: each of the 2 threads makes 2000 calls, rather than 2000
  // being split between them.
  EXPECT_EQ(threadCalls, 2000);
  EXPECT_EQ(threads, 2);
  EXPECT_EQ(floorThreads, 2);
}

TEST(BenchCommand, TimesTheMixTableSetAndRemovesIt) {
  const CommandRun run = RunKorvalin(BenchArguments(testing::BuiltModulePath()));
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.Output();
  EXPECT_EQ(lines[0], std::string("library: ") + testing::BuiltModulePath());
  const std::string written = "table set: mix (35 tables reaching 85 deg), written to ";
  // rfind with position 0 only looks for a match at the start, so a result of 0 means lines[1]
  // begins with the expected text.
  ASSERT_EQ(lines[1].rfind(written, 0), 0u) << lines[1];
  // The rest of the line is the scratch folder's path, which must be gone once a run has exited
  // with 0.
  const std::string scratch = lines[1].substr(written.size());
  EXPECT_NE(scratch.find("korvalin-bench-"), std::string::npos) << scratch;
  EXPECT_FALSE(std::filesystem::exists(scratch)) << scratch << " was left behind";
  ExpectFigures(lines);
}

TEST(BenchCommand, TimesTheUsersOwnTableSet) {
  const testing::TemporaryDirectory directory;
  // The user's set is written before the run; the last check requires its QVX folder to survive,
  // so bench must leave a folder it did not create.
  ASSERT_TRUE(WriteMixTableSet(directory.path()).ok());
  const CommandRun run =
      RunKorvalin(BenchArguments(testing::BuiltModulePath(), {"--tables", directory.path()}));
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.Output();
  // With --tables, the second line names the given folder in place of the mix's table count.
  EXPECT_EQ(lines[1], "table set: " + directory.path() + ", timed with the mix's incidences");
  ExpectFigures(lines);
  EXPECT_TRUE(std::filesystem::exists(directory.path() + "/QVX")) << "the user's set was removed";
}

// The name doubles as the test's name through the instantiation's lambda, so each must be unique
// and made of letters, digits and underscores.
struct BadInputCase {
  const char* name;
  std::vector<std::string> arguments;  // after `bench`; "{dir}" is a scratch folder
  std::string said;                    // the message names this; "{dir}" filled in
};

// Lets gtest print a failing case as its name alone.
void PrintTo(const BadInputCase& bad, std::ostream* out) { *out << bad.name; }

class BenchBadInput : public ::testing::TestWithParam<BadInputCase> {};

std::string Filled(std::string text, const std::string& directory) {
  // The 5 is the length of "{dir}". Each search restarts from the beginning of the text, so every
  // occurrence is replaced.
  for (std::size_t at = text.find("{dir}"); at != std::string::npos; at = text.find("{dir}"))
    text.replace(at, 5, directory);
  return text;
}

TEST_P(BenchBadInput, GetsAMessageAndANonZeroExit) {
  const testing::TemporaryDirectory directory;
  // The files the cases refer to: text under a library's name, and a folder with no QVX folder in
  // it.
  std::ofstream(directory.path() + "/not-a-library.so") << "plain text\n";
  std::filesystem::create_directory(directory.path() + "/empty");
  std::vector<std::string> arguments = {"bench"};
  for (const std::string& argument : GetParam().arguments)
    arguments.push_back(Filled(argument, directory.path()));
  const CommandRun run = RunKorvalin(arguments);
  // Every bad input must exit with exactly 1. The message only has to contain said, so a case may
  // give part of it, as "--threads" does.
  EXPECT_EQ(run.exitStatus, 1) << run.Output();
  const std::string said = Filled(GetParam().said, directory.path());
  EXPECT_NE(run.err.find(said), std::string::npos) << "expected \"" << said << "\" in:\n"
                                                   << run.Output();
}

// Declared before the instantiation, so it is initialised before the cases that copy it into their
// arguments are built.
const std::string Module = testing::BuiltModulePath();

// The cases bracket each range from both sides: threads 0 and 257, rounds 2 and 1001, calls 999,
// with ShortRun's values inside them. A trailing separator is reported without it. The refusing
// module's case gives its own short rounds and calls, since BenchArguments is not used here.
INSTANTIATE_TEST_SUITE_P(
    Cases, BenchBadInput,
    ::testing::Values(
        BadInputCase{"library_file_missing",
                     {"--lib", "{dir}/absent.so"},
                     "{dir}/absent.so: cannot load the library"},
        BadInputCase{"file_that_is_no_library",
                     {"--lib", "{dir}/not-a-library.so"},
                     "{dir}/not-a-library.so: cannot load the library"},
        BadInputCase{"library_that_refuses_the_first_call",
                     {"--lib", REFUSING_MODULE_PATH, "--rounds", "3", "--calls", "1000"},
                     "the library refused its first call: it did not load this table set"},
        BadInputCase{"table_directory_that_is_empty",
                     {"--lib", Module, "--tables", "{dir}/empty"},
                     "{dir}/empty holds no QVX folder: give the folder that holds QVX"},
        BadInputCase{"table_directory_missing",
                     {"--lib", Module, "--tables", "{dir}/absent"},
                     "{dir}/absent: no such folder"},
        BadInputCase{
            "table_directory_text_empty", {"--lib", Module, "--tables", ""}, "--tables is empty"},
        BadInputCase{"table_directory_with_a_trailing_separator",
                     {"--lib", Module, "--tables", "{dir}/empty/"},
                     "{dir}/empty holds no QVX folder"},
        BadInputCase{"no_threads", {"--lib", Module, "--threads", "0"}, "--threads"},
        BadInputCase{"too_many_threads", {"--lib", Module, "--threads", "257"}, "--threads"},
        BadInputCase{"too_few_rounds", {"--lib", Module, "--rounds", "2"}, "--rounds"},
        BadInputCase{"too_many_rounds", {"--lib", Module, "--rounds", "1001"}, "--rounds"},
        BadInputCase{"too_few_calls", {"--lib", Module, "--calls", "999"}, "--calls"},
        BadInputCase{"no_library", {"--rounds", "3"}, "--lib is required"}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

// No temporary folder to write the mix table set into.
TEST(BenchCommand, ReportsATemporaryFolderThatIsNone) {
  const testing::TemporaryDirectory directory;
  const std::string notAFolder = directory.path() + "/file";
  std::ofstream(notAFolder) << "a file\n";
  const std::string output = directory.path() + "/output";
  // The command runs through the shell with TMPDIR naming a regular file, so no scratch set can be
  // created. Both streams go to one file, and each path is in single quotes.
  const std::string command = "TMPDIR='" + notAFolder + "' '" + KORVALIN_COMMAND_PATH +
                              "' bench --lib '" + testing::BuiltModulePath() +
                              "' --rounds 3 --calls 1000 >'" + output + "' 2>&1";
  const int status = std::system(command.c_str());
  // std::system returns a wait status; WEXITSTATUS means something only when WIFEXITED holds.
  ASSERT_TRUE(WIFEXITED(status)) << command;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(testing::FileContent(output).find(
                "korvalin bench: no temporary folder to write the table set into"),
            std::string::npos)
      << testing::FileContent(output);
}

}  // namespace
}  // namespace korvalin::bench
