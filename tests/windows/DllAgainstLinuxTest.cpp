// The Windows DLL, run under Wine by the Windows case host, against the Linux
// library run by the Linux case host on the same case files and table sets:
// successful calls, refusals, bad table sets, the load-once rule, captions and
// the load/unload hook.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "CaseWorkspace.h"
#include "ResultComparison.h"
#include "support/HostDataArray.h"
#include "support/TestTableSets.h"

namespace korvalin::testing {
namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Infinity = std::numeric_limits<double>::infinity();
const Direction Up{0.0, 0.0, 1.0};
const Direction Down{0.0, 0.0, -1.0};

// A table whose polar quantiles rise evenly from 0 to `widest` degrees, with the
// identity azimuth rows, so draws spread over angles and rows.
ScatterTable RampTable(double widest) {
  ScatterTable table = FixedAngleTable(0.0);
  for (int j = 0; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = widest * j / 100.0;
  return table;
}

// 35 ramp tables, each a little wider than the one before (40 to 82.5 degrees),
// wide enough that some scattered rays leave below the surface and are redrawn.
std::vector<ScatterTable> RampTableSet() {
  std::vector<ScatterTable> tables;
  for (int row = 0; row < TableCount; ++row) tables.push_back(RampTable(40.0 + 1.25 * row));
  return tables;
}

ScatterCommand Call(const Direction& incident, double seed, double transmission = 0.5,
                    const Direction& normal = Up) {
  return ScatterCommand{seed,       transmission, incident.l, incident.m,
                        incident.n, normal.l,     normal.m,   normal.n};
}

// A call the ramp tables always serve.
const ScatterCommand ServedCall = Call(DirectionFromAngles(7.0, 40.0), 7.0);

// Runs the cases on both platforms, expects the results to agree, and returns
// the Windows results for the test's own checks.
std::vector<std::string> RunOnBothAndCompare(CaseWorkspace& workspace,
                                             const std::vector<CaseCommand>& cases) {
  const std::vector<std::string> linuxResults = workspace.RunLinux(cases);
  const std::vector<std::string> windowsResults = workspace.RunWindows(cases);
  const ResultComparison comparison = CompareResults(linuxResults, windowsResults);
  for (const std::string& mismatch : comparison.mismatches) ADD_FAILURE() << mismatch;
  if (comparison.scatterCalls > 0)
    std::cout << comparison.scatterCalls
              << " scattering calls: " << comparison.directionsDifferingInBits
              << " directions differ between Windows and Linux in their last bits (largest "
                 "difference "
              << comparison.largestDirectionDifference << "), " << comparison.mismatches.size()
              << " results disagree\n";
  ::testing::Test::RecordProperty("ScatterCalls", comparison.scatterCalls);
  ::testing::Test::RecordProperty("DirectionsDifferingInBits",
                                  comparison.directionsDifferingInBits);
  return windowsResults;
}

// Results of scatter calls only, in order.
std::vector<ScatterResult> ScatterResults(const std::vector<std::string>& lines) {
  std::vector<ScatterResult> results;
  for (const std::string& line : lines)
    if (line.rfind("scatter ", 0) == 0) results.push_back(ParseScatterResult(line));
  return results;
}

bool SameBits(double a, double b) { return DoubleToBits(a) == DoubleToBits(b); }

// A refused call leaves slots 4 to 6 as they were, writes 1 and the
// transmission, and touches nothing else.
void ExpectRefused(const ScatterResult& result, const ScatterCommand& call,
                   const std::string& what) {
  EXPECT_EQ(result.result, ResultRefused) << what;
  EXPECT_TRUE(SameBits(result.l, call.l) && SameBits(result.m, call.m) &&
              SameBits(result.n, call.n))
      << what;
  EXPECT_EQ(result.unitOutput, 1.0) << what;
  EXPECT_EQ(result.changedBytes, 0) << what;
}

class WindowsDll : public ::testing::Test {
 protected:
  CaseWorkspace workspace;
};

// Hex of `count` canary bytes, as the case host shows bytes the call left alone.
std::string CanaryHex(int count) {
  std::string hex;
  for (int i = 0; i < count; ++i) hex += "a5";
  return hex;
}

TEST_F(WindowsDll, CaptionsMatchTheLinuxLibrary) {
  const std::vector<CaseCommand> cases{CaptionCommand{0}, CaptionCommand{1}, CaptionCommand{2},
                                       CaptionCommand{'1'}, CaptionCommand{255}};
  const std::string transmission = "5472616e736d697373696f6e00";  // "Transmission" and its NUL
  const std::string empty = "00" + CanaryHex(31);
  const std::vector<std::string> expected{
      "caption 0 0 " + empty, "caption 1 0 " + transmission + CanaryHex(19), "caption 2 0 " + empty,
      "caption 49 0 " + empty, "caption 255 0 " + empty};
  EXPECT_EQ(RunOnBothAndCompare(workspace, cases), expected);
}

// Incidence, seed, transmission and normal at the edges the library must
// handle alike on both platforms.
std::vector<CaseCommand> EdgeCalls() {
  const double theta20 = std::acos(std::cos(20.0 * Deg)) / Deg;
  const double tilt = 4e-4;  // a normal this far off z still passes (|nn| >= 0.9999999)
  const Direction tilted{tilt, 0.0, std::sqrt(1.0 - tilt * tilt)};
  std::vector<CaseCommand> calls;
  for (double seed : {0.0, 1.0, 12345.9, -1.0, 4294967296.0 + 5.0, 9.3e18, -9.3e18, NaN, 1e300})
    calls.push_back(Call(Up, seed));
  for (double transmission : {0.0, -0.5, 1.0, 0.25, 1.0000001, NaN, Infinity})
    calls.push_back(Call(DirectionFromAngles(3.0, 10.0), 11.0, transmission));
  const Direction edges[] = {
      DirectionFromAngles(7.0, 40.0),        // between four nodes
      {0.0, std::sin(0.2), std::cos(0.2)},   // azimuth exactly 90 degrees
      {-0.3, -0.2, std::sqrt(1.0 - 0.13)},   // both mirror signs
      {-0.0, 0.1, std::sqrt(1.0 - 0.01)},    // -0.0 counts as not negative
      {0.0, 0.0, std::nextafter(1.0, 2.0)},  // n one unit in the last place above 1
      {1e-6, -1e-6, 1.0},                    // below 0.001 degrees: no mirroring
      DirectionFromAngles(theta20, 33.0),    // at the last polar node
      DirectionFromAngles(22.5, 200.0),      // refused for about half the seeds
      DirectionFromAngles(24.99, 300.0),     // refused for almost every seed
  };
  for (const Direction& incident : edges)
    for (double seed : {2.0, 3.0, 5.0, 8.0, 13.0, 21.0}) calls.push_back(Call(incident, seed));
  for (double seed : {1.0, 2.0, 3.0})
    calls.push_back(Call(DirectionFromAngles(5.0, 0.0), seed, 1.0, tilted));
  for (double seed : {1.0, 2.0, 3.0})
    calls.push_back(Call(DirectionFromAngles(15.0, 120.0), seed, 1.0, Down));
  return calls;
}

// Calls spread over every incidence the grid serves and a little beyond it,
// every azimuth and every seed, mostly with the normal +z.
std::vector<CaseCommand> SpreadCalls(int count) {
  std::mt19937_64 random(48207);
  std::uniform_real_distribution<double> polar(0.0, 26.0), azimuth(0.0, 360.0), unit(0.0, 1.0);
  std::uniform_int_distribution<std::int64_t> seed(-2147483648LL, 4294967295LL);
  std::vector<CaseCommand> calls;
  for (int i = 0; i < count; ++i) {
    const Direction incident = DirectionFromAngles(polar(random), azimuth(random));
    const double transmission = 1.4 * unit(random) - 0.2;
    const Direction normal = i % 10 == 9 ? Down : Up;
    calls.push_back(Call(incident, static_cast<double>(seed(random)), transmission, normal));
  }
  return calls;
}

TEST_F(WindowsDll, ScatteredDirectionsMatchTheLinuxLibrary) {
  workspace.WriteTables("tables", RampTableSet());
  std::vector<CaseCommand> cases{DirectoryCommand{"tables"}};
  for (const auto& calls : {EdgeCalls(), SpreadCalls(3000)})
    cases.insert(cases.end(), calls.begin(), calls.end());
  const std::vector<ScatterResult> results = ScatterResults(RunOnBothAndCompare(workspace, cases));
  ASSERT_EQ(results.size(), cases.size() - 1);
  int served = 0;
  for (const ScatterResult& result : results) {
    served += result.result == ResultSuccess;
    EXPECT_EQ(result.changedBytes, 0);
  }
  EXPECT_GT(served, static_cast<int>(results.size()) / 2);
}

TEST_F(WindowsDll, RefusalsMatchTheLinuxLibrary) {
  workspace.WriteTables("tables", RampTableSet());
  const Direction slanted = DirectionFromAngles(4.0, 60.0);
  const std::vector<std::pair<std::string, ScatterCommand>> refusals{
      {"normal z 0.99999989", Call(slanted, 1.0, 0.5, {0.0, 0.0, 0.99999989})},
      {"normal x not a number", Call(slanted, 1.0, 0.5, {NaN, 0.0, 1.0})},
      {"normal z not a number", Call(slanted, 1.0, 0.5, {0.0, 0.0, NaN})},
      {"normal x infinite", Call(slanted, 1.0, 0.5, {Infinity, 0.0, 1.0})},
      {"incident l not a number", Call({NaN, 0.0, 1.0}, 1.0)},
      {"incident m infinite", Call({0.0, -Infinity, 1.0}, 1.0)},
      {"incidence 30 degrees", Call(DirectionFromAngles(30.0, 45.0), 1.0)},
      {"ray along the surface", Call({1.0, 0.0, 0.0}, 1.0)},
      {"ray toward -z", Call(Down, 1.0)},
      {"no run leaves on the normal's side", Call(Up, 1.0, 0.5, Down)},
  };
  std::vector<CaseCommand> cases{DirectoryCommand{"tables"}, ServedCall};
  for (const auto& refusal : refusals) cases.push_back(refusal.second);
  const std::vector<ScatterResult> results = ScatterResults(RunOnBothAndCompare(workspace, cases));
  ASSERT_EQ(results.size(), refusals.size() + 1);
  EXPECT_EQ(results[0].result, ResultSuccess);
  for (std::size_t i = 0; i < refusals.size(); ++i)
    ExpectRefused(results[i + 1], refusals[i].second, refusals[i].first);
}

TEST_F(WindowsDll, BadTableSetsLeaveTheSetUnloadedUntilAGoodOneLoads) {
  namespace fs = std::filesystem;
  const std::vector<ScatterTable> good = RampTableSet();
  workspace.WriteTables("good", good);
  workspace.WriteTables("missing", good);
  fs::remove(workspace.TableFile("missing", MaxTableNumber));
  workspace.WriteTables("short", good);
  fs::resize_file(workspace.TableFile("short", MaxTableNumber), TableFileBytes - 1);
  std::vector<ScatterTable> polar86 = good;
  polar86[20].PolarQuantiles[100] = PolarAngleLimit;
  workspace.WriteTables("polar86", polar86);
  std::vector<ScatterTable> azimuthNaN = good;
  azimuthNaN[0].AzimuthQuantiles[AzimuthRowCount - 1][AzimuthQuantileCount - 1] = NAN;
  workspace.WriteTables("azimuthnan", azimuthNaN);

  const ScatterCommand refusedNormal =
      Call(DirectionFromAngles(7.0, 40.0), 7.0, 0.5, {0.0, 0.1, 0.99});
  // Each step: the directory text, then the call, and whether it is served.
  const std::vector<std::tuple<std::string, CaseCommand, ScatterCommand, bool>> steps{
      {"refused normal, good set: loads nothing", DirectoryCommand{"good"}, refusedNormal, false},
      {"a table file missing", DirectoryCommand{"missing"}, ServedCall, false},
      {"a table file one byte short", DirectoryCommand{"short"}, ServedCall, false},
      {"a polar entry of 86 degrees", DirectoryCommand{"polar86"}, ServedCall, false},
      {"an azimuth entry not a number", DirectoryCommand{"azimuthnan"}, ServedCall, false},
      {"directory text without a NUL", UnterminatedDirectoryCommand{}, ServedCall, false},
      {"directory text of 374 characters", DirectoryCommand{std::string(374, 'd')}, ServedCall,
       false},
      {"empty directory text", DirectoryCommand{""}, ServedCall, false},
      {"the good set at last", DirectoryCommand{"good"}, ServedCall, true},
      {"a missing set once loaded", DirectoryCommand{"missing"}, ServedCall, true},
  };
  std::vector<CaseCommand> cases;
  for (const auto& [what, directory, call, served] : steps) {
    cases.push_back(directory);
    cases.push_back(call);
  }
  const std::vector<ScatterResult> results = ScatterResults(RunOnBothAndCompare(workspace, cases));
  ASSERT_EQ(results.size(), steps.size());
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const auto& [what, directory, call, served] = steps[i];
    if (served) {
      EXPECT_EQ(results[i].result, ResultSuccess) << what;
    } else {
      ExpectRefused(results[i], call, what);
    }
  }
}

// A folder under the workspace whose directory text, the Windows path the host
// would pass, is LENGTH characters long: nested names of at most 150 characters
// (a name may hold 255). Returns the folder relative to the workspace.
std::string FolderWithTextOfLength(const CaseWorkspace& workspace, std::size_t length) {
  const std::size_t base = WindowsPath(workspace.path()).size();
  std::string relative;
  for (std::size_t left = length - base; left > 0;) {
    const std::size_t name = left <= 151 ? left - 1 : 150;  // a separator and the name
    if (!relative.empty()) relative += '/';
    relative += std::string(name, static_cast<char>('a' + relative.size() % 26));
    left -= name + 1;
  }
  return relative;
}

// Directory texts around MAX_PATH (260) and up to the longest the library
// takes: the DLL built at 9e967ac, before the load held the set's folder,
// served each of them and refused only the one of 374 characters. The same
// set reached through each text draws the same directions as through a short
// one, the served texts' results are those of the short text line for line.
TEST_F(WindowsDll, LongDirectoryTextsLoadAsBeforeTheFolderHold) {
  const std::vector<ScatterTable> tables = RampTableSet();
  workspace.WriteTables("short", tables);
  const std::vector<CaseCommand> calls = SpreadCalls(40);
  const auto run = [&](const std::string& text) {
    std::vector<CaseCommand> cases{DirectoryCommand{text}};
    cases.insert(cases.end(), calls.begin(), calls.end());
    return workspace.RunWindows(cases);
  };
  const std::vector<std::string> shortText = run(WindowsPath(workspace.path() + "/short"));
  const std::vector<ScatterResult> shortResults = ScatterResults(shortText);
  ASSERT_EQ(shortResults.size(), calls.size());
  ASSERT_GT(std::count_if(shortResults.begin(), shortResults.end(),
                          [](const ScatterResult& r) { return r.result == ResultSuccess; }),
            0);
  // Each length, and whether the DLL of 9e967ac served the set through it.
  const std::vector<std::pair<std::size_t, bool>> texts{
      {259, true}, {260, true}, {261, true}, {373, true}, {374, false}};
  for (const auto& [length, served] : texts) {
    const std::string folder = FolderWithTextOfLength(workspace, length);
    workspace.WriteTables(folder, tables);
    const std::string text = WindowsPath(workspace.path() + "/" + folder);
    ASSERT_EQ(text.size(), length);
    const std::vector<std::string> lines = run(text);
    if (served) {
      EXPECT_EQ(lines, shortText) << "a directory text of " << length << " characters";
      continue;
    }
    const std::vector<ScatterResult> results = ScatterResults(lines);
    ASSERT_EQ(results.size(), calls.size());
    for (std::size_t i = 0; i < results.size(); ++i)
      ExpectRefused(results[i], std::get<ScatterCommand>(calls[i]),
                    "a directory text of " + std::to_string(length) + " characters");
  }
}

TEST_F(WindowsDll, OnlyTheFirstLoadedDirectoryCounts) {
  workspace.WriteTables("ramp", RampTableSet());
  workspace.WriteTables("distinct", DistinctTableSet());
  const std::vector<CaseCommand> calls = SpreadCalls(20);
  // One process loads "ramp", then names "distinct" and a folder that does not
  // exist; another loads "distinct" first.
  std::vector<CaseCommand> rampFirst;
  for (const std::string directory : {"ramp", "distinct", "nowhere"}) {
    rampFirst.push_back(DirectoryCommand{directory});
    rampFirst.insert(rampFirst.end(), calls.begin(), calls.end());
  }
  std::vector<CaseCommand> distinctFirst{DirectoryCommand{"distinct"}};
  distinctFirst.insert(distinctFirst.end(), calls.begin(), calls.end());

  const std::vector<std::string> rampResults = RunOnBothAndCompare(workspace, rampFirst);
  const std::vector<std::string> distinctResults = RunOnBothAndCompare(workspace, distinctFirst);
  ASSERT_EQ(rampResults.size(), 3 * calls.size());
  ASSERT_EQ(distinctResults.size(), calls.size());
  const auto block = [&](std::size_t b) {
    return std::vector<std::string>(rampResults.begin() + b * calls.size(),
                                    rampResults.begin() + (b + 1) * calls.size());
  };
  EXPECT_EQ(block(1), block(0));
  EXPECT_EQ(block(2), block(0));
  EXPECT_NE(distinctResults, block(0));  // so the two sets tell apart which one was read
}

TEST_F(WindowsDll, LoadUnloadHookReportsSuccessAndLoadsNothing) {
  workspace.WriteTables("good", RampTableSet());
  const std::vector<CaseCommand> cases{HookCommand{},
                                       DirectoryCommand{"nowhere"},
                                       ServedCall,
                                       HookCommand{},
                                       DirectoryCommand{"good"},
                                       ServedCall,
                                       HookCommand{},
                                       ServedCall};
  const std::vector<std::string> results = workspace.RunWindows(cases);
  const std::string threadAttach = "hook 2 1", threadDetach = "hook 3 1";
  ASSERT_EQ(results.size(), 9u);
  for (std::size_t hookLine : {0u, 3u, 6u}) {
    EXPECT_EQ(results[hookLine], threadAttach);
    EXPECT_EQ(results[hookLine + 1], threadDetach);
  }
  EXPECT_EQ(ParseScatterResult(results[2]).result, ResultRefused);
  EXPECT_EQ(ParseScatterResult(results[5]).result, ResultSuccess);
  EXPECT_EQ(results[8], results[5]);
}

}  // namespace
}  // namespace korvalin::testing
