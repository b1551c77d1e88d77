// The release ZIP tested as a user would: unzipped into a folder whose path has
// spaces, then the quick start followed under Wine with Windows paths (drive
// letter, backslashes, spaces): make tables, check them, trace the packaged
// DLL against them and against the sample set, and time it.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include <gtest/gtest.h>

#include "CaseWorkspace.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

const std::string PackageFolder = std::string("korvalin-") + KORVALIN_VERSION + "-win64";

// The verdict of a trace that passes, as the quick start quotes it.
constexpr const char* TracePassed = "passed: every incidence tested fits its tables";

class UnpackedPackage : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(parent_);
    const CommandOutput unzip =
        RunShellCommand("cd " + ShellQuote(parent_) + " && " + ShellQuote(KORVALIN_CMAKE) +
                        " -E tar xf " + ShellQuote(KORVALIN_WINDOWS_PACKAGE) + " 2>&1");
    ASSERT_EQ(unzip.status, 0) << unzip.output;
  }

  // korvalin.exe run from the package folder, as the quick start says.
  CommandOutput RunPackagedTool(const std::string& arguments) const {
    return RunShellCommand("cd " + ShellQuote(root_) + " && " + WineCommand() + " korvalin.exe " +
                           arguments + " 2>&1");
  }

  const TemporaryDirectory directory_;
  const std::string parent_ = directory_.path() + "/Program Files/Korvalin tools";
  const std::string root_ = parent_ + "/" + PackageFolder;
};

TEST_F(UnpackedPackage, HoldsTheProgramsTheSampleSetTheQuickStartAndTheLicences) {
  for (const std::string file :
       {"Korvalin_48207.dll", "korvalin.exe", "QuickStart.txt", "LICENSE.txt",
        "licences/cairo-COPYING-MPL-1.1.txt", "licences/pixman-COPYING.txt",
        "licences/libpng-LICENSE.txt", "licences/zlib-copyright.txt", "licences/fmt-copyright.txt",
        "licences/CLI11-copyright.txt", "licences/nlohmann-json-copyright.txt",
        "licences/boost-copyright.txt", "korvalin_api.dll", "include/korvalin/korvalin.h",
        "python/pyproject.toml", "python/korvalin/__init__.py", "python/korvalin/korvalin_api.dll"})
    EXPECT_TRUE(fs::is_regular_file(root_ + "/" + file)) << file;
  int tables = 0;
  for (const auto& entry : fs::directory_iterator(root_ + "/tables/QVX"))
    tables += entry.file_size() == 125000 &&
              entry.path().filename().string().rfind("Korvalin_48207", 0) == 0;
  EXPECT_EQ(tables, 35);
  // The sample set's record says how it was made, without the build machine's folders.
  const std::string record = FileContent(root_ + "/tables/QVX/Korvalin_48207-record.txt");
  EXPECT_NE(record.find("\ncommand: korvalin.exe tables make --model elliptical --fwhm-a 20 "
                        "--fwhm-b 5 --tables sample-tables --replace\n"),
            std::string::npos)
      << record;

  const std::string quickStart = FileContent(root_ + "/QuickStart.txt");
  for (const std::string said : {"Korvalin_48207.dll", "QVX\\Korvalin_48207NNN.bin", "Transmission",
                                 "373 characters", "tables make", "tables check", "trace --lib",
                                 "bench --lib", KORVALIN_VERSION, "LICENSE.txt", TracePassed})
    EXPECT_NE(quickStart.find(said), std::string::npos) << said;
  EXPECT_NE(quickStart.find("\r\n"), std::string::npos) << "Windows line ends";

  // The project's own licence, readable in Notepad.
  const std::string licence = FileContent(root_ + "/LICENSE.txt");
  for (const std::string said :
       {"Apache License", "Version 2.0, January 2004", "END OF TERMS AND CONDITIONS"})
    EXPECT_NE(licence.find(said), std::string::npos) << said;
  EXPECT_NE(licence.find("\r\n"), std::string::npos) << "Windows line ends";
}

TEST_F(UnpackedPackage, QuickStartStepsPassWithWindowsPaths) {
  const std::string myTables = WindowsPath(directory_.path() + "/My tables");
  const std::string sampleTables = WindowsPath(root_ + "/tables");

  const CommandOutput make = RunPackagedTool(
      "tables make --model elliptical --fwhm-a 20 --fwhm-b 5 --out " + ShellQuote(myTables));
  ASSERT_EQ(make.status, 0) << make.output;
  const CommandOutput check = RunPackagedTool("tables check " + ShellQuote(myTables));
  EXPECT_EQ(check.status, 0) << check.output;
  for (const std::string& tables : {myTables, sampleTables}) {
    const CommandOutput trace =
        RunPackagedTool("trace --lib Korvalin_48207.dll --tables " + ShellQuote(tables) +
                        " --incidence 0 --incidence 10,30 --incidence 19,5 --rays 200000");
    EXPECT_EQ(trace.status, 0) << trace.output;
    EXPECT_NE(trace.output.find(TracePassed), std::string::npos) << trace.output;
  }
}

// Directory texts the DLL cannot take get a clear message before any call.
TEST_F(UnpackedPackage, TraceRefusesADirectoryTextTheDllCannotTake) {
  const std::string sampleTables = WindowsPath(root_ + "/tables");
  const std::string tooLong = "C:\\" + std::string(371, 'd');  // 374 characters
  const struct {
    std::string tables;
    std::string said;
  } cases[] = {
      {tooLong, "the directory text is 374 characters long; the library takes at most 373"},
  };
  for (const auto& c : cases) {
    const CommandOutput trace =
        RunPackagedTool("trace --lib Korvalin_48207.dll --tables " + ShellQuote(c.tables) +
                        " --incidence 0 --rays 1000");
    EXPECT_EQ(trace.status, 1) << trace.output;
    EXPECT_NE(trace.output.find(c.said), std::string::npos) << trace.output;
  }
}

// A set's folder ending in a backslash is the same folder, for check as for
// trace; the DLL is given it without the separator.
TEST_F(UnpackedPackage, ASetFolderEndingInABackslashIsTheSameFolder) {
  const std::string sampleTables = WindowsPath(root_ + "/tables");
  const CommandOutput check = RunPackagedTool("tables check " + ShellQuote(sampleTables + "\\"));
  EXPECT_EQ(check.status, 0) << check.output;
  EXPECT_NE(check.output.find(sampleTables + ": 0 errors, 0 warnings"), std::string::npos)
      << check.output;
  const CommandOutput trace =
      RunPackagedTool("trace --lib Korvalin_48207.dll --tables " + ShellQuote(sampleTables + "\\") +
                      " --incidence 0 --rays 1000");
  EXPECT_EQ(trace.status, 0) << trace.output;
  const std::string header = "tables    " + sampleTables;
  const std::size_t at = trace.output.find(header);
  ASSERT_NE(at, std::string::npos) << trace.output;
  EXPECT_TRUE(trace.output[at + header.size()] == '\r' || trace.output[at + header.size()] == '\n')
      << trace.output;
}

// The Linux path of a path on Wine's drive C:, which lies in the prefix.
std::string PathInWinePrefix(std::string windowsPath) {
  for (char& c : windowsPath)
    if (c == '\\') c = '/';
  return std::string(KORVALIN_WINE_PREFIX) + "/drive_c/" + windowsPath.substr(3);
}

// `korvalin.exe bench` with a few short passes: the packaged DLL timed on the
// mix, whose table set is written to Windows' temporary folder and removed.
TEST_F(UnpackedPackage, BenchTimesThePackagedDll) {
  const CommandOutput bench =
      RunPackagedTool("bench --lib Korvalin_48207.dll --rounds 3 --calls 2000 --threads 2");
  ASSERT_EQ(bench.status, 0) << bench.output;
  const std::string written = "table set: mix (35 tables reaching 85 deg), written to C:\\";
  const std::size_t line = bench.output.find(written);
  ASSERT_NE(line, std::string::npos) << bench.output;
  const std::size_t folder = line + written.size() - 3;
  const std::string scratch =
      bench.output.substr(folder, bench.output.find("\r\n", folder) - folder);
  EXPECT_TRUE(fs::is_directory(fs::path(PathInWinePrefix(scratch)).parent_path())) << scratch;
  EXPECT_FALSE(fs::exists(PathInWinePrefix(scratch))) << scratch << " was left behind";

  const std::size_t mixLine = bench.output.find("\nmix ");
  ASSERT_NE(mixLine, std::string::npos) << bench.output;
  double mix = 0.0, floor = 0.0, ratio = 0.0;
  EXPECT_EQ(std::sscanf(bench.output.c_str() + mixLine,
                        " mix %lf ns per call floor %lf ns %lf x floor", &mix, &floor, &ratio),
            3)
      << bench.output;
  EXPECT_GT(ratio, 0.0) << bench.output;
  EXPECT_NE(bench.output.find("mix on 2 threads: "), std::string::npos) << bench.output;
  std::cout << bench.output;
}

}  // namespace
}  // namespace korvalin::testing
