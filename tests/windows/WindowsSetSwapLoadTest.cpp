// korvalin.exe under Wine replacing a set again and again (Windows swaps a
// set in by two renames) while Windows case hosts start again and again, load
// the DLL on that set and scatter once at every node: every host is served by
// one set whole, and no make fails while a host holds the set's folder.
#include <filesystem>
#include <fstream>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CaseWorkspace.h"
#include "common/RayFrame.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

constexpr int Replacements = 10;   // makes, alternating the two sets
constexpr int HostLoops = 3;       // hosts started one after another in each loop

// The two sets' models: a cone of 5 degrees and one of 30.
const char* const SetModels[2] = {"tophat --half-angle 5", "tophat --half-angle 30"};

// The case file: the set's directory text, then one call at each node (seed 5).
std::string CaseLines(const std::string& directoryText) {
  std::string lines = FormatCaseLine(DirectoryCommand{directoryText}) + "\n";
  for (int row = 0; row < TableCount; ++row) {
    const Direction incident = DirectionFromAngles(
        PolarNodeSpacing * (row / AzimuthNodeCount), AzimuthNodeSpacing * (row % AzimuthNodeCount));
    lines += FormatCaseLine(ScatterCommand{5.0, 1.0, incident.l, incident.m, incident.n, 0.0, 0.0,
                                           1.0}) +
             "\n";
  }
  return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream file(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);
  return lines;
}

// What one host saw, from its result lines and those of each set alone.
// Refused: every call refused, the set's folder gone for the whole run of
// calls (between the two renames of a swap), which is a load refused whole.
enum class Served { FirstSet, SecondSet, Mixed, Refused, Stray };

Served Classify(const std::vector<std::string>& lines,
                const std::vector<std::string> (&alone)[2]) {
  bool seen[2] = {false, false};
  if (lines.size() != alone[0].size()) return Served::Stray;
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const bool first = lines[k] == alone[0][k];
    const bool second = lines[k] == alone[1][k];
    if (first != second) seen[second] = true;
    // A call refused before the set loaded: the next call loads it.
    if (!first && !second && lines[k].rfind("scatter -1 ", 0) != 0) return Served::Stray;
  }
  if (seen[0] && seen[1]) return Served::Mixed;
  if (seen[0]) return Served::FirstSet;
  return seen[1] ? Served::SecondSet : Served::Refused;
}

// The folder under WORK, SET or folders within it, whose Windows path is
// LENGTH characters long (names of at most 150 characters).
std::string SetFolderOfLength(const std::string& work, std::size_t length) {
  std::string set = work + "/set";
  for (std::size_t left = length - WindowsPath(set).size(); left > 0;) {
    const std::size_t name = left <= 151 ? left - 1 : 150;  // a separator and the name
    set += "/" + std::string(name, 'n');
    left -= name + 1;
  }
  return set;
}

// Makes replace the set at SET_TEXT_LENGTH characters of directory text (0:
// the folder "set" in the workspace) while hosts load it again and again.
void ExpectHostsServedOneSetWhole(std::size_t setTextLength) {
  CaseWorkspace workspace;
  const std::string work = workspace.path();
  const std::string set = setTextLength == 0 ? work + "/set" : SetFolderOfLength(work, setTextLength);
  if (setTextLength != 0) {
    ASSERT_EQ(WindowsPath(set).size(), setTextLength);
  }
  // korvalin.exe writes through a short name for the same folder (a link),
  // since its own paths stop at MAX_PATH; the hosts name the set by its text.
  std::string madeAt = set;
  if (setTextLength != 0) {
    fs::create_directories(set);
    madeAt = work + "/to-set";
    fs::create_directory_symlink(set, madeAt);
  }
  const std::string tool = WineCommand() + " " + ShellQuote(KORVALIN_WINDOWS_TOOL);
  const std::string host = WineCommand() + " " + ShellQuote(KORVALIN_WINDOWS_CASE_HOST);
  const std::string make =
      tool + " tables make --replace --out " + ShellQuote(WindowsPath(madeAt));
  std::ofstream(work + "/cases.txt") << CaseLines(WindowsPath(set));
  const std::string inWork = "cd " + ShellQuote(work) + " && ";
  const std::string runHost = host + " Korvalin_48207.dll cases.txt ";

  // What a host gets from each set when nothing changes it.
  std::vector<std::string> alone[2];
  for (int which = 0; which < 2; ++which) {
    const CommandOutput made =
        RunShellCommand(inWork + make + " --model " + SetModels[which] + " 2>&1");
    ASSERT_EQ(made.status, 0) << made.output;
    const CommandOutput ran = RunShellCommand(inWork + runHost + "alone.txt 2>&1");
    ASSERT_EQ(ran.status, 0) << ran.output;
    alone[which] = ReadLines(work + "/alone.txt");
    ASSERT_EQ(alone[which].size(), static_cast<std::size_t>(TableCount));
  }
  ASSERT_NE(alone[0], alone[1]);

  // The makes in one loop, the hosts in others until the makes are done.
  std::string script = "(i=0; while [ $i -lt " + std::to_string(Replacements) +
                       " ]; do i=$((i+1)); if [ $((i % 2)) = 1 ]; then m='" + SetModels[0] +
                       "'; else m='" + SetModels[1] + "'; fi; " + make +
                       " --model $m >>makes.txt 2>&1 || echo \"make $i failed\" >>failures.txt; "
                       "done; touch made) & ";
  for (int loop = 1; loop <= HostLoops; ++loop)
    script += "(j=0; while [ ! -e made ]; do j=$((j+1)); " + runHost + "loads-" +
              std::to_string(loop) + "-$j.txt >>hosts.txt 2>&1 || echo \"host " +
              std::to_string(loop) + " $j failed\" >>failures.txt; done) & ";
  script += "wait";
  const CommandOutput run = RunShellCommand(inWork + "{ " + script + "; } 2>&1");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_FALSE(fs::exists(work + "/failures.txt"))
      << ReadLines(work + "/failures.txt").front() << "\n"
      << RunShellCommand("tail -n 20 " + ShellQuote(work + "/makes.txt") + " " +
                         ShellQuote(work + "/hosts.txt"))
             .output;

  std::map<Served, int> served;
  for (const auto& entry : fs::directory_iterator(work))
    if (entry.path().filename().string().rfind("loads-", 0) == 0)
      ++served[Classify(ReadLines(entry.path().string()), alone)];
  const int loads = served[Served::FirstSet] + served[Served::SecondSet] + served[Served::Mixed] +
                    served[Served::Refused] + served[Served::Stray];
  std::printf("%d hosts: %d the first set, %d the second, %d mixed, %d refused whole, %d stray\n",
              loads, served[Served::FirstSet], served[Served::SecondSet], served[Served::Mixed],
              served[Served::Refused], served[Served::Stray]);
  EXPECT_EQ(served[Served::Mixed], 0) << "hosts served by two sets at once";
  EXPECT_EQ(served[Served::Stray], 0);
  EXPECT_LT(served[Served::Refused], loads / 4);
  // Both sets served whole while the makes ran: the hosts did load across the swaps.
  EXPECT_GT(served[Served::FirstSet], 0);
  EXPECT_GT(served[Served::SecondSet], 0);
}

TEST(WindowsSetSwapLoad, HostsStartedDuringReplacementsAreServedOneSetWhole) {
  ExpectHostsServedOneSetWhole(0);
}

// A directory text past MAX_PATH: the files load by their paths and the hold
// names the folder in its long form, so no host mixes the two sets there either.
TEST(WindowsSetSwapLoad, ALongDirectoryTextIsServedOneSetWholeToo) {
  ExpectHostsServedOneSetWhole(330);
}

}  // namespace
}  // namespace korvalin::testing
