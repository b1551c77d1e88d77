// `korvalin trace` end to end: the same report whatever the threads, the
// picture and the histograms, and the message and exit status of bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "TraceFixtures.h"
#include "support/PngProbe.h"
#include "korvalin/trace/TracePicture.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"
#include "storage/TableSetFiles.h"

namespace korvalin::trace {
namespace {

using testing::RunKorvalin;

// A directory holding the known-model table set.
class TraceCommand : public ::testing::Test {
 protected:
  void SetUp() override { korvalin::testing::WriteTableSet(tables(), testing::KnownModelSet()); }
  const std::string& tables() const { return directory_.path(); }
  std::string InDirectory(const std::string& name) const { return tables() + "/" + name; }

 private:
  korvalin::testing::TemporaryDirectory directory_;
};

// The report less its lines of times, which are the only ones that may differ.
std::string WithoutSpeed(const std::string& report) {
  std::istringstream lines(report);
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find("rays per second") == std::string::npos &&
        line.find("derived in") == std::string::npos)
      kept += line + "\n";
  return kept;
}

TEST_F(TraceCommand, SameSeedGivesTheSameReportOnOneAndFourThreads) {
  const std::vector<std::string> trace = {
      "trace",       "--lib", testing::ModulePath(), "--tables", tables(), "--incidence", "0",
      "--incidence", "7,40",  "--incidence",         "22.5",     "--rays", "30000",       "--seed",
      "99"};
  auto one = trace, four = trace;
  one.insert(one.end(), {"--threads", "1"});
  four.insert(four.end(), {"--threads", "4"});
  const testing::CommandRun first = RunKorvalin(one);
  const testing::CommandRun second = RunKorvalin(four);
  // 22.5 degrees lies partly beyond the grid: not passed, and no fault.
  ASSERT_EQ(first.exitStatus, 3) << first.Output();
  ASSERT_EQ(second.exitStatus, 3) << second.Output();
  EXPECT_NE(first.Output().find("incidence 7° at azimuth 40°"), std::string::npos)
      << first.Output();
  EXPECT_EQ(WithoutSpeed(first.Output()), WithoutSpeed(second.Output()));
  EXPECT_NE(second.Output().find("the same directions on both"), std::string::npos)
      << second.Output();
}

// The polar rows of the CSV count every scattered ray once, and expect as many.
TEST_F(TraceCommand, WritesThePictureAndTheHistograms) {
  const std::string png = InDirectory("trace.png"), csv = InDirectory("trace.csv");
  const testing::CommandRun outcome =
      RunKorvalin({"trace", "--lib", testing::ModulePath(), "--tables", tables(), "--incidence",
                   "3", "--rays", "20000", "--threads", "2", "--png", png, "--csv", csv});
  ASSERT_EQ(outcome.exitStatus, 0) << outcome.Output();

  std::ifstream picture(png, std::ios::binary);
  char signature[8] = {};
  picture.read(signature, sizeof signature);
  EXPECT_EQ(std::string(signature, 8), std::string("\x89PNG\r\n\x1a\n", 8));

  std::ifstream table(csv);
  std::string line;
  std::getline(table, line);
  EXPECT_EQ(line, "theta_in,phi_in,histogram,x_from,x_to,y_from,y_to,traced_rays,expected_rays");
  double traced = 0.0, expected = 0.0, cosineCells = 0.0;
  while (std::getline(table, line)) {
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    if (fields[2] == "lm") cosineCells += std::stod(fields[7]);
    if (fields[2] != "polar") continue;
    traced += std::stod(fields[7]);
    expected += std::stod(fields[8]);
  }
  EXPECT_EQ(traced, 20000.0);
  EXPECT_EQ(cosineCells, 20000.0);
  EXPECT_NEAR(expected, 20000.0, 1e-6);
}

// The transmission the user gives goes to the library in slot 51, and the
// report shows what the library hands back in slot 12: the value itself
// within (0, 1], and 1 in place of a value of 0 or less, or above 1.
TEST_F(TraceCommand, ReportsTheTransmissionTheLibraryHandsBack) {
  const struct {
    const char* given;
    const char* handedBack;
  } cases[] = {{"0.37", "0.37"}, {"1", "1"}, {"0", "1"}, {"-0.2", "1"}, {"1.5", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given);
    const testing::CommandRun run =
        RunKorvalin({"trace", "--lib", testing::ModulePath(), "--tables", tables(), "--incidence",
                     "3", "--rays", "2000", "--transmission", c.given});
    ASSERT_EQ(run.exitStatus, 0) << run.Output();
    const std::size_t line = run.out.find("transmission handed back");
    ASSERT_NE(line, std::string::npos) << run.out;
    std::string handedBack, rest;
    std::istringstream(run.out.substr(line + 24, run.out.find('\n', line) - line - 24)) >>
        handedBack >> rest;
    EXPECT_EQ(handedBack, c.handedBack) << run.out;
    EXPECT_EQ(rest, "") << "one value for every ray";
  }
}

// Each incidence is tested at the level that keeps the whole trace's at 0.01
// (Sidak): 0.002008 for each of five. With seed 86 the sound library's draws
// at 5 degrees give p = 0.0063, between that level and 0.01: consistent with
// the tables, and the trace passes. Tested at 0.01 each, it would fail.
TEST_F(TraceCommand, EachIncidenceIsTestedAtTheLevelSharedByAll) {
  const std::string set = InDirectory("gaussian 20");
  const testing::CommandRun make = RunKorvalin({"tables", "make", "--model", "gaussian", "--fwhm",
                                                "20", "--entries", "quantiles", "--out", set});
  ASSERT_EQ(make.exitStatus, 0) << make.Output();
  const testing::CommandRun run =
      RunKorvalin({"trace", "--lib", testing::ModulePath(), "--tables", set, "--incidence", "0",
                   "--incidence", "5", "--incidence", "10,30", "--incidence", "17,60",
                   "--incidence", "12,45", "--rays", "20000", "--seed", "86"});
  EXPECT_NE(run.out.find("0.002008 for each of 5 incidences"), std::string::npos) << run.out;
  std::vector<double> pValues;
  for (std::size_t at = run.out.find("p = "); at != std::string::npos;
       at = run.out.find("p = ", at + 1)) {
    pValues.push_back(std::stod(run.out.substr(at + 4)));
    EXPECT_EQ(run.out.compare(run.out.find(',', at), 28, ", consistent with the tables"), 0)
        << run.out;
  }
  ASSERT_EQ(pValues.size(), 5u) << run.out;
  const auto between = std::count_if(pValues.begin(), pValues.end(),
                                     [](double p) { return p > 0.002008 && p < 0.01; });
  ASSERT_EQ(between, 1) << "the case no longer lies between the two levels: choose a seed that "
                           "puts one incidence there\n"
                        << run.out;
  EXPECT_EQ(run.exitStatus, 0) << run.Output();
}

// The first two numbers after `label` in the report: the traced figure and
// the level of sampling alone; -1 where there is none.
std::pair<double, double> FiguresAfter(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label);
  if (at == std::string::npos) return {-1.0, -1.0};
  std::istringstream rest(report.substr(at + label.size()));
  std::pair<double, double> figures{-1.0, -1.0};
  rest >> figures.first >> figures.second;
  return figures;
}

// Against the cone its table 101 was made as (6 degrees), the rays' TV is of
// the order of sampling alone; against a cone of 7 degrees, the light the
// tables leave out between 6 and 7 shows in TV and KS.
TEST_F(TraceCommand, MeasuresTheRaysAgainstATarget) {
  const std::vector<std::string> trace = {"trace",    "--lib",  testing::ModulePath(),
                                          "--tables", tables(), "--incidence",
                                          "0",        "--rays", "200000",
                                          "--against"};
  auto own = trace, wider = trace;
  own.push_back("--model tophat --half-angle 6");
  wider.push_back("--model tophat --half-angle 7");
  const testing::CommandRun atOwn = RunKorvalin(own);
  ASSERT_EQ(atOwn.exitStatus, 0) << atOwn.Output();
  EXPECT_NE(atOwn.out.find("sampling alone at 200000 rays"), std::string::npos) << atOwn.out;
  const auto [tv, noise] = FiguresAfter(atOwn.out, "    TV ");
  EXPECT_GT(tv, 0.0) << atOwn.out;
  EXPECT_LT(tv, 1.5 * noise) << atOwn.out;

  const testing::CommandRun atWider = RunKorvalin(wider);
  ASSERT_EQ(atWider.exitStatus, 0) << atWider.Output();
  const double missing = 1.0 - (1.0 - std::cos(6.0 * Deg)) / (1.0 - std::cos(7.0 * Deg));
  EXPECT_NEAR(FiguresAfter(atWider.out, "    KS of G ").first, missing, 0.01) << atWider.out;
  EXPECT_NEAR(FiguresAfter(atWider.out, "    TV ").first, missing, 0.03) << atWider.out;
}

// --against a target other than the one the set's record names: a note on
// standard error and in the JSON; none for the record's own target.
TEST_F(TraceCommand, NotesATargetThatContradictsTheSetsRecord) {
  const std::string made = InDirectory("made");
  ASSERT_EQ(RunKorvalin({"tables", "make", "--model", "tophat", "--half-angle", "6", "--tables", made})
                .exitStatus,
            0);
  for (const auto& [target, contradiction] :
       std::vector<std::pair<std::string, std::string>>{
           {"--model tophat --half-angle 6", ""},
           {"--model tophat --half-angle 7", "--half-angle is 7, not 6"}}) {
    SCOPED_TRACE(target);
    const testing::CommandRun text =
        RunKorvalin({"trace", "--lib", testing::ModulePath(), "--tables", made, "--incidence", "0",
                     "--rays", "20000", "--against", target});
    const testing::CommandRun json =
        RunKorvalin({"trace", "--lib", testing::ModulePath(), "--tables", made, "--incidence", "0",
                     "--rays", "20000", "--against", target, "--json"});
    EXPECT_EQ(text.exitStatus, 0) << text.Output();
    const std::string note = "note: the target contradicts the set's record, which says it was "
                             "made from tophat --half-angle 6: " + contradiction;
    EXPECT_EQ(text.err.find(note) != std::string::npos, !contradiction.empty()) << text.err;
    EXPECT_EQ(json.out.find("\"record_contradictions\": []") == std::string::npos,
              !contradiction.empty())
        << json.out;
    if (!contradiction.empty()) {
      EXPECT_NE(json.out.find(contradiction), std::string::npos);
    }
  }
}

// The verdict on the target: never "passed" without a limit, whatever the
// tables' verdict says; --max-tv and --max-stray judge each incidence, with
// exit status 2 beyond them, and an incidence that scattered no ray (beyond
// the grid) leaves the trace not tested whole, never within them. The table
// 101 is a cone of 6 degrees: a cone of 5 has none of the light the tables
// put between 5 and 6 (stray light), a cone of 7 misses a third of its own (TV).
TEST_F(TraceCommand, JudgesTheTargetOnlyByTheLimitsGiven) {
  struct Case {
    const char* target;
    std::vector<std::string> options;
    int exitStatus;
    std::string verdict;
  };
  const std::string passed =
      "passed: every incidence tested fits its tables (significance 0.01), the same on every "
      "thread";
  const Case cases[] = {
      {"--model tophat --half-angle 7", {}, 0, "not judged, no --max-tv or --max-stray given\n\n" + passed + "\n"},
      {"--model tophat --half-angle 6",
       {"--max-tv", "0.1", "--max-stray", "1"},
       0,
       passed + "; the target's --max-tv 0.1 and --max-stray 1 hold at every incidence, allowing "
                "for sampling"},
      {"--model tophat --half-angle 7",
       {"--max-tv", "0.1"},
       2,
       "\nFAILED: at incidence 0°: TV "},
      {"--model tophat --half-angle 5",
       {"--max-stray", "1"},
       2,
       "\nFAILED: at incidence 0°: stray light "},
      {"--model tophat --half-angle 6",
       {"--max-tv", "0.1", "--incidence", "40"},
       3,
       "\nNOT tested whole: at incidence 40°: beyond the grid"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> trace = {
        "trace",  "--lib",  testing::ModulePath(), "--tables", tables(), "--incidence", "0",
        "--rays", "100000", "--against",           c.target};
    trace.insert(trace.end(), c.options.begin(), c.options.end());
    const testing::CommandRun run = RunKorvalin(trace);
    SCOPED_TRACE(run.Output());
    EXPECT_EQ(run.exitStatus, c.exitStatus);
    EXPECT_NE(run.out.find(c.verdict), std::string::npos) << c.verdict;
    const bool passes = c.verdict.find("hold at every incidence") != std::string::npos;
    EXPECT_EQ(run.out.find("hold at every incidence") != std::string::npos, passes);
  }
  const testing::CommandRun unmeasured =
      RunKorvalin({"trace", "--lib", testing::ModulePath(), "--tables", tables(), "--incidence",
                   "0", "--rays", "100", "--max-tv", "0.1"});
  EXPECT_EQ(unmeasured.exitStatus, 1) << unmeasured.Output();
  EXPECT_NE(unmeasured.err.find("give --against"), std::string::npos) << unmeasured.Output();
}

// A round Gaussian's set traced against the elongated default spot: the
// tables pass, the target is far off and never said to pass.
TEST_F(TraceCommand, AWrongTargetIsNeverSaidToPass) {
  const std::string set = InDirectory("gaussian");
  const auto made =
      RunKorvalin({"tables", "make", "--model", "gaussian", "--fwhm", "20", "--out", set});
  ASSERT_EQ(made.exitStatus, 0) << made.Output();
  std::vector<std::string> trace = {"trace",
                                    "--lib",
                                    testing::ModulePath(),
                                    "--tables",
                                    set,
                                    "--incidence",
                                    "0",
                                    "--rays",
                                    "200000",
                                    "--against",
                                    "--model elliptical --fwhm-a 20 --fwhm-b 5"};
  const testing::CommandRun unlimited = RunKorvalin(trace);
  EXPECT_EQ(unlimited.out.find("the target's"), std::string::npos) << unlimited.Output();
  EXPECT_NE(unlimited.out.find("; not judged, no --max-tv"), std::string::npos)
      << unlimited.Output();
  const auto [stray, strayNoise] = FiguresAfter(unlimited.out, "    stray light ");
  EXPECT_GT(stray, 10.0 * strayNoise) << unlimited.out;
  trace.insert(trace.end(), {"--max-tv", "0.1"});
  const testing::CommandRun limited = RunKorvalin(trace);
  EXPECT_EQ(limited.exitStatus, 2) << limited.Output();
  EXPECT_NE(limited.out.find("\nFAILED: at incidence 0°: TV "), std::string::npos)
      << limited.Output();
}

// The verdict says what was tested: an incidence beyond the grid, whole or in
// part, or with too few rays to test, is named with its reason and never
// counted as passed, nor as a fault of a sound library.
struct VerdictCase {
  const char* name;
  std::vector<std::string> arguments;  // after --lib and --tables
  int exitStatus;
  std::vector<std::string> said;     // lines of the verdict, in this order
  std::vector<std::string> notSaid;
};

class Verdict : public TraceCommand, public ::testing::WithParamInterface<VerdictCase> {};

TEST_P(Verdict, NamesWhatWasNotTestedAndGivesItsExitStatus) {
  const VerdictCase& c = GetParam();
  std::vector<std::string> arguments = {"trace", "--lib", testing::ModulePath(), "--tables",
                                        tables(), "--threads", "2"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  const testing::CommandRun outcome = RunKorvalin(arguments);
  EXPECT_EQ(outcome.exitStatus, c.exitStatus) << outcome.Output();
  std::size_t from = 0;
  for (const std::string& said : c.said) {
    const std::size_t at = outcome.out.find(said, from);
    EXPECT_NE(at, std::string::npos) << "expected \"" << said << "\" in:\n" << outcome.out;
    if (at != std::string::npos) from = at + said.size();
  }
  for (const std::string& notSaid : c.notSaid)
    EXPECT_EQ(outcome.out.find(notSaid), std::string::npos) << notSaid << " in:\n" << outcome.out;
}

const std::string Passed = "\npassed: every incidence tested fits its tables";
const std::string Failed = "FAILED";
const std::string BeyondWhole =
    "beyond the grid: every call refused (a set covers incidences up to 20° from +z; from 25° "
    "on, the library refuses every call)";

INSTANTIATE_TEST_SUITE_P(
    Cases, Verdict,
    ::testing::Values(
        VerdictCase{"within_the_grid_passes",
                    {"--incidence", "5", "--incidence", "20", "--rays", "20000"},
                    0,
                    {Passed},
                    {"not tested whole", "NOT tested whole"}},
        VerdictCase{"beyond_the_grid_alone_is_not_passed",
                    {"--incidence", "30", "--rays", "2000"},
                    3,
                    {"\nNOT tested whole: at incidence 30°: " + BeyondWhole},
                    {Passed, Failed}},
        // An incidence beyond the grid makes a sound library neither pass nor fail.
        VerdictCase{"beyond_the_grid_beside_a_tested_incidence",
                    {"--incidence", "30", "--incidence", "5", "--rays", "20000"},
                    3,
                    {"\nNOT tested whole: at incidence 30°: " + BeyondWhole},
                    {Passed, Failed, "at incidence 5°"}},
        VerdictCase{"partly_beyond_the_grid",
                    {"--incidence", "22.5", "--rays", "20000"},
                    3,
                    {"\nNOT tested whole: at incidence 22.5°: partly beyond the grid: 50.00% of the "
                     "calls step past the last polar node (20° from +z) and are refused, all of "
                     "them from 25°; the rays scattered fit the tables"},
                    {Passed, Failed}},
        VerdictCase{"too_few_rays_to_test",
                    {"--incidence", "5", "--rays", "3"},
                    3,
                    {"not tested: too few rays scattered",
                     "\nNOT tested whole: at incidence 5°: not tested: too few rays scattered"},
                    {Passed, Failed}}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

// The histogram of G draws the traced rays, the tables and the target on the
// same bars: rays that fall exactly as the tables expect, a sharp peak in one
// quarter-degree cell included, give bars as high as the tables' own.
TEST(TracePicture, TracedTablesAndTargetShareTheBars) {
  IncidenceResult result{};
  result.scatteredRays = 1000;
  result.expectedPolar.assign(PolarCellCount, 0.0);
  result.expectedPolar[1] = 0.6;  // a sharp peak, one cell wide
  result.expectedPolar[7] = 0.3;
  result.expectedPolar[30] = 0.1;
  result.tracedPolar = result.expectedPolar;
  for (double& cell : result.tracedPolar) cell *= 1000.0;
  result.targetPolar = result.expectedPolar;
  const PolarBars bars = PolarBarsOf(result, 4, 40);
  ASSERT_EQ(bars.traced.size(), 10u);
  ASSERT_EQ(bars.tables.size(), bars.traced.size());
  ASSERT_EQ(bars.target.size(), bars.traced.size());
  EXPECT_EQ(bars.width, 1.0);
  for (std::size_t i = 0; i < bars.traced.size(); ++i) {
    EXPECT_DOUBLE_EQ(bars.tables[i], bars.traced[i]) << i;
    EXPECT_DOUBLE_EQ(bars.target[i], bars.traced[i]) << i;
  }
  EXPECT_DOUBLE_EQ(bars.traced[0], 0.6);  // per degree, over bars of one degree
  IncidenceResult withoutTarget = result;
  withoutTarget.targetPolar.clear();
  EXPECT_TRUE(PolarBarsOf(withoutTarget, 4, 40).target.empty());
}

// The heat map draws +x to the right: at 19 degrees of incidence toward
// azimuth 5 the rays leave around l' = sin 19 = 0.33, right of the centre.
TEST_F(TraceCommand, TheHeatMapDrawsPlusXToTheRight) {
  const std::string png = InDirectory("oblique.png");
  const testing::CommandRun run =
      RunKorvalin({"trace", "--lib", testing::ModulePath(), "--tables", tables(), "--incidence",
                   "19,5", "--rays", "20000", "--threads", "2", "--png", png});
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  // The heat map of the first row: 340 pixels square from (90, 95).
  constexpr int Left = 90, Top = 95, Size = 340;
  const int peak = korvalin::testing::YellowestColumn(png, Top + Size / 2 - 20, Left, Left + Size);
  EXPECT_GT(peak, Left + Size / 2 + 20);
}

struct BadInputCase {
  const char* name;
  std::vector<std::string> arguments;  // "{tables}" and "{lib}" are filled in
  std::vector<std::string> said;       // the message names these
};

class BadInput : public TraceCommand, public ::testing::WithParamInterface<BadInputCase> {};

std::string Filled(std::string text, const std::string& tables, const std::string& library) {
  for (const auto& [key, value] :
       {std::pair<std::string, std::string>{"{tables}", tables}, {"{lib}", library}}) {
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
      text.replace(at, key.size(), value);
  }
  return text;
}

TEST_P(BadInput, GetsAMessageAndANonZeroExit) {
  // Defects a user meets: a file that is no library, a table set with a short file.
  std::ofstream(InDirectory("not-a-library.so")) << "plain text\n";
  korvalin::testing::WriteTableSet(InDirectory("defective"), testing::KnownModelSet());
  std::filesystem::resize_file(*TableFilePath(InDirectory("defective"), 203), 1000);

  std::vector<std::string> arguments = {"trace", "--rays", "100"};
  for (const std::string& a : GetParam().arguments)
    arguments.push_back(Filled(a, tables(), testing::ModulePath()));
  const testing::CommandRun outcome = RunKorvalin(arguments);
  EXPECT_EQ(outcome.exitStatus, 1) << outcome.Output();
  for (const std::string& said : GetParam().said)
    EXPECT_NE(outcome.Output().find(Filled(said, tables(), testing::ModulePath())),
              std::string::npos)
        << "expected \"" << said << "\" in:\n"
        << outcome.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInput,
    ::testing::Values(
        BadInputCase{"missing_table_directory",
                     {"--lib", "{lib}", "--tables", "{tables}/absent", "--incidence", "0"},
                     {"{tables}/absent: no such folder"}},
        BadInputCase{"table_directory_that_is_the_set_s_QVX_folder",
                     {"--lib", "{lib}", "--tables", "{tables}/QVX/", "--incidence", "0"},
                     {"{tables}/QVX looks like the QVX folder itself: give its parent"}},
        BadInputCase{
            "table_directory_longer_than_the_library_takes",
            {"--lib", "{lib}", "--tables", "/" + std::string(373, 'd'), "--incidence", "0"},
            {"the directory text is 374 characters long; the library takes at most 373"}},
        BadInputCase{
            "table_set_the_library_refuses",
            {"--lib", "{lib}", "--tables", "{tables}/defective", "--incidence", "0"},
            {"the library would not load this table set", "defective/QVX/Korvalin_48207203.bin"}},
        BadInputCase{"library_file_missing",
                     {"--lib", "{tables}/absent.so", "--tables", "{tables}", "--incidence", "0"},
                     {"{tables}/absent.so: cannot load the library"}},
        BadInputCase{
            "file_that_is_no_library",
            {"--lib", "{tables}/not-a-library.so", "--tables", "{tables}", "--incidence", "0"},
            {"{tables}/not-a-library.so: cannot load the library"}},
        BadInputCase{
            "library_lacking_the_scattering_entry_point",
            {"--lib", testing::CaptionOnlyModulePath(), "--tables", "{tables}", "--incidence", "0"},
            {"does not export UserScatterDefinition"}},
        BadInputCase{
            "target_option_of_another_model",
            {"--lib", "{lib}", "--tables", "{tables}", "--incidence", "0", "--against",
             "--model tophat --fwhm 3"},
            {"--against \"--model tophat --fwhm 3\": --fwhm does not apply to --model tophat"}},
        BadInputCase{"target_that_is_no_model",
                     {"--lib", "{lib}", "--tables", "{tables}", "--incidence", "0", "--against",
                      "--model sphere"},
                     {"--against \"--model sphere\""}},
        BadInputCase{"target_under_a_surface_facing_down",
                     {"--lib", "{lib}", "--tables", "{tables}", "--incidence", "0", "--normal",
                      "-z", "--against", "--model tophat --half-angle 6"},
                     {"whose normal is +z"}},
        BadInputCase{"incidence_that_is_no_angle",
                     {"--lib", "{lib}", "--tables", "{tables}", "--incidence", "10,x"},
                     {"--incidence 10,x"}}),
    [](const ::testing::TestParamInfo<BadInputCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvalin::trace
