// `korvalin tables fidelity` end to end: a set against the target it was made
// for and against another, the limits and their exit status, the pictures,
// and bad input refused with a message and nothing written.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/ScatterConstants.h"
#include "storage/SetRecord.h"
#include "support/CommandRun.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::fidelity {
namespace {

using testing::RunKorvalin;

// The default spot's model, 20 by 5 degrees.
const std::vector<std::string> DefaultSpot = {"--model", "elliptical", "--fwhm-a",
                                              "20",      "--fwhm-b",   "5"};

// `tables fidelity SET ARGUMENTS... <the default spot>`.
std::vector<std::string> FidelityOfTheDefaultSpot(const std::string& set,
                                                  std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), {"tables", "fidelity", set});
  arguments.insert(arguments.end(), DefaultSpot.begin(), DefaultSpot.end());
  return arguments;
}

class FidelityCommand : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    directory_ = new testing::TemporaryDirectory;
    const auto made =
        RunKorvalin({"tables", "make", "--model", "tophat", "--half-angle", "10", "--out", Set()});
    ASSERT_EQ(made.exitStatus, 0) << made.Output();
  }
  static void TearDownTestSuite() { delete directory_; }
  static std::string Set() { return directory_->path() + "/set"; }
  // The default spot's set, made at its first use.
  static std::string SpotSet() {
    const std::string set = InDirectory("default spot");
    if (!std::filesystem::exists(set)) {
      std::vector<std::string> make = {"tables", "make", "--tables", set};
      make.insert(make.end(), DefaultSpot.begin(), DefaultSpot.end());
      const auto made = RunKorvalin(make);
      EXPECT_EQ(made.exitStatus, 0) << made.Output();
    }
    return set;
  }
  static std::string InDirectory(const std::string& name) {
    return directory_->path() + "/" + name;
  }

  static testing::TemporaryDirectory* directory_;
};

testing::TemporaryDirectory* FidelityCommand::directory_ = nullptr;

// The TV of the line for one table, as printed.
double PrintedTv(const std::string& out, int tableNumber) {
  const std::regex line("table " + std::to_string(tableNumber) + ": TV ([0-9.]+)");
  std::smatch match;
  if (!std::regex_search(out, match, line)) return -1.0;
  return std::stod(match[1]);
}

TEST_F(FidelityCommand, ASetAgainstItsOwnTargetAndAnother) {
  const auto own =
      RunKorvalin({"tables", "fidelity", Set(), "--model", "tophat", "--half-angle", "10", "--node",
                   "101", "--node", "503", "--png", InDirectory("own.png")});
  ASSERT_EQ(own.exitStatus, 0) << own.Output();
  EXPECT_GE(PrintedTv(own.out, 101), 0.0);
  EXPECT_LT(PrintedTv(own.out, 101), 0.002) << own.out;
  EXPECT_LT(PrintedTv(own.out, 503), 0.002) << own.out;
  EXPECT_NE(own.out.find("worst of 2 nodes"), std::string::npos) << own.out;
  EXPECT_TRUE(std::filesystem::exists(InDirectory("own-101.png")));
  EXPECT_TRUE(std::filesystem::exists(InDirectory("own-503.png")));

  // A cone of 12 degrees: the tables miss its light between 10 and 12, about
  // a third of it; the cells along the rim hide a little of that.
  const auto other = RunKorvalin(
      {"tables", "fidelity", Set(), "--model", "tophat", "--half-angle", "12", "--node", "101"});
  ASSERT_EQ(other.exitStatus, 0) << other.Output();
  const double missing = 1.0 - (1.0 - std::cos(10.0 * Deg)) / (1.0 - std::cos(12.0 * Deg));
  EXPECT_LE(PrintedTv(other.out, 101), missing + 0.001) << other.out;
  EXPECT_GE(PrintedTv(other.out, 101), missing - 0.01) << other.out;
}

// Every node by default; a limit above the worst passes, one below fails with exit 2.
TEST_F(FidelityCommand, LimitsGiveTheExitStatus) {
  const std::vector<std::string> all = {"tables", "fidelity",     Set(), "--model",
                                        "tophat", "--half-angle", "10"};
  auto loose = all, tight = all;
  loose.insert(loose.end(),
               {"--max-tv", "0.01", "--max-stray", "0.01", "--max-ks", "0.01", "--max-w1", "0.01"});
  tight.insert(tight.end(), {"--max-tv", "0.00001", "--max-w1", "0.01"});
  const auto passed = RunKorvalin(loose);
  EXPECT_EQ(passed.exitStatus, 0) << passed.Output();
  EXPECT_NE(passed.out.find("table 507: TV"), std::string::npos) << passed.out;
  EXPECT_NE(passed.out.find("worst of 35 nodes"), std::string::npos) << passed.out;
  const auto failed = RunKorvalin(tight);
  EXPECT_EQ(failed.exitStatus, 2) << failed.Output();
  EXPECT_NE(failed.out.find("worst TV"), std::string::npos) << failed.out;
  EXPECT_EQ(failed.out.find("worst W1"), std::string::npos) << failed.out;
}

// Each limit judges its own figure and no other: on the default spot's node
// 101, whose five figures are all above zero, a limit a tenth below its
// figure fails the run (exit 2) naming that figure alone, while the others
// sit a tenth above theirs; all five a tenth above pass.
TEST_F(FidelityCommand, EachLimitAloneTripsAtItsOwnFigure) {
  const std::vector<std::string> fidelity = FidelityOfTheDefaultSpot(SpotSet(), {"--node", "101"});
  const auto unlimited = RunKorvalin(fidelity);
  ASSERT_EQ(unlimited.exitStatus, 0) << unlimited.Output();
  std::smatch worst;
  ASSERT_TRUE(std::regex_search(
      unlimited.out, worst,
      std::regex("worst of 1 node: TV (\\S+)  stray light (\\S+)%  KS (\\S+)  W1 (\\S+) deg.*"
                 "cut of the whole target (\\S+)%")))
      << unlimited.out;
  const struct {
    const char* option;
    const char* named;  // in "worst NAMED ... exceeds the limit"
  } limits[] = {{"--max-tv", "TV"},
                {"--max-stray", "stray light (%)"},
                {"--max-ks", "KS"},
                {"--max-w1", "W1 (degrees)"},
                {"--max-cut", "cut of the whole target (%)"}};
  constexpr std::size_t LimitCount = sizeof limits / sizeof limits[0];
  const auto run = [&](std::size_t tripped, double below) {
    std::vector<std::string> arguments = fidelity;
    for (std::size_t k = 0; k < LimitCount; ++k) {
      const double figure = std::stod(worst[static_cast<int>(k) + 1]);
      EXPECT_GT(figure, 0.0) << limits[k].option << "\n" << unlimited.out;
      arguments.insert(arguments.end(),
                       {limits[k].option, std::to_string(figure * (k == tripped ? below : 1.1))});
    }
    return RunKorvalin(arguments);
  };
  for (std::size_t k = 0; k < LimitCount; ++k) {
    SCOPED_TRACE(limits[k].option);
    const auto failed = run(k, 0.9);
    EXPECT_EQ(failed.exitStatus, 2) << failed.Output();
    for (std::size_t other = 0; other < LimitCount; ++other)
      EXPECT_EQ(
          failed.out.find(std::string("worst ") + limits[other].named + " ") != std::string::npos,
          other == k)
          << limits[other].named << "\n"
          << failed.out;
  }
  const auto passed = run(LimitCount, 1.1);
  EXPECT_EQ(passed.exitStatus, 0) << passed.Output();
  EXPECT_EQ(passed.out.find("exceeds the limit"), std::string::npos) << passed.out;
}

// The default spot (20 by 5 degrees): its tables bridge each empty arc
// toward b with a faint fan, while the target's faint tail beyond P[100],
// which the tables leave out, lies elsewhere. The stray light of node 101 is
// the fans', never netted against that tail: above zero and the worst over
// the nodes at least as large; --max-stray below it fails with exit 2 and
// --max-halo, its other name, the same way.
TEST_F(FidelityCommand, StrayLightOfTheDefaultSpotIsNotNetted) {
  const std::vector<std::string> fidelity =
      FidelityOfTheDefaultSpot(SpotSet(), {"--node", "101", "--node", "503"});
  const auto report = RunKorvalin(fidelity);
  ASSERT_EQ(report.exitStatus, 0) << report.Output();
  std::smatch node, worst;
  ASSERT_TRUE(std::regex_search(report.out, node,
                                std::regex("table 101: TV \\S+  stray light (\\S+)%.*"
                                           "target beyond P\\[100\\] (\\S+)%")))
      << report.out;
  ASSERT_TRUE(
      std::regex_search(report.out, worst, std::regex("worst of 2 nodes: .*stray light (\\S+)%")))
      << report.out;
  const double stray = std::stod(node[1]);
  EXPECT_GT(stray, 0.05) << report.out;
  EXPECT_GT(std::stod(node[2]), 0.05) << report.out;  // the tail left out, its own figure
  EXPECT_GE(std::stod(worst[1]), stray) << report.out;

  for (const char* flag : {"--max-stray", "--max-halo"}) {
    auto limited = fidelity;
    limited.insert(limited.end(), {flag, "0.05"});
    const auto failed = RunKorvalin(limited);
    EXPECT_EQ(failed.exitStatus, 2) << failed.Output();
    EXPECT_NE(failed.out.find("worst stray light (%) "), std::string::npos) << failed.out;
    limited.back() = std::to_string(stray + 0.001);
    EXPECT_EQ(RunKorvalin(limited).exitStatus, 0) << flag;
  }
}

// Light the tables cannot hold is a share of the whole target, not of what
// lies within their reach: a cone of 180 degrees sends 53% of its light
// beyond 86 degrees, a Gaussian 90 degrees wide 5%, as `make` warns. Every
// node's report names that share, equal to make's to the printed digit, and
// its cut at least as large; the figures within the reach stay small.
TEST_F(FidelityCommand, LightBeyondTheReachIsAShareOfTheWholeTarget) {
  const struct {
    std::vector<std::string> model;
    double beyond;  // percent of the light beyond 86 degrees, worked out
  } cases[] = {
      // (1 + cos 86) / 2 of a sphere lies beyond 86 degrees.
      {{"--model", "tophat", "--half-angle", "180"}, 50.0 * (1.0 + std::cos(86.0 * Deg))},
      {{"--model", "gaussian", "--fwhm", "90"}, -1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model[1]);
    const std::string set = InDirectory("wide " + c.model[1]);
    std::vector<std::string> make = {"tables", "make", "--tables", set};
    make.insert(make.end(), c.model.begin(), c.model.end());
    const auto made = RunKorvalin(make);
    ASSERT_EQ(made.exitStatus, 0) << made.Output();
    std::smatch warned;
    ASSERT_TRUE(std::regex_search(made.err, warned,
                                  std::regex("every table: ([0-9.]+) of the probability lies "
                                             "beyond 86 degrees")))
        << made.Output();
    const double makeBeyond = 100.0 * std::stod(warned[1]);
    if (c.beyond > 0.0) {
      EXPECT_NEAR(makeBeyond, c.beyond, 0.01);
    }

    std::vector<std::string> fidelity = {"tables", "fidelity", set, "--node", "101",
                                         "--node", "507"};
    fidelity.insert(fidelity.end(), c.model.begin(), c.model.end());
    const auto report = RunKorvalin(fidelity);
    ASSERT_EQ(report.exitStatus, 0) << report.Output();
    for (const char* table : {"101", "507"}) {
      std::smatch line;
      ASSERT_TRUE(std::regex_search(
          report.out, line,
          std::regex(std::string("table ") + table +
                     ": TV (\\S+) .*cut of the whole target (\\S+)% \\(beyond 86 deg (\\S+)%\\)")))
          << report.out;
      EXPECT_LT(std::stod(line[1]), 0.01) << report.out;
      EXPECT_NEAR(std::stod(line[3]), makeBeyond, 0.0015) << report.out;
      EXPECT_GE(std::stod(line[2]), std::stod(line[3])) << report.out;
    }
    std::smatch worst;
    ASSERT_TRUE(std::regex_search(report.out, worst,
                                  std::regex("worst of 2 nodes: .*cut of the whole target (\\S+)%")))
        << report.out;
    EXPECT_GE(std::stod(worst[1]), makeBeyond - 0.0015) << report.out;
    fidelity.insert(fidelity.end(), {"--max-cut", "1"});
    const auto limited = RunKorvalin(fidelity);
    EXPECT_EQ(limited.exitStatus, 2) << limited.Output();
    EXPECT_NE(limited.out.find("worst cut of the whole target (%)"), std::string::npos)
        << limited.out;
  }
}

TEST_F(FidelityCommand, BadInputGetsAMessageAndWritesNothing) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::string png = InDirectory("bad.png");
  const Case cases[] = {
      {{Set(), "--model", "tophat", "--fwhm", "10"}, "--fwhm does not apply to --model tophat"},
      {{Set(), "--model", "tophat"}, "--model tophat needs --half-angle"},
      {{Set(), "--model", "tophat", "--half-angle", "-1"}, "--half-angle"},
      {{InDirectory("none"), "--model", "tophat", "--half-angle", "10"}, "none"},
      {{Set(), "--model", "tophat", "--half-angle", "10", "--node", "108"}, "--node 108"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"tables", "fidelity"};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    arguments.insert(arguments.end(), {"--png", png});
    const auto run = RunKorvalin(arguments);
    SCOPED_TRACE(run.Output());
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(png));
  }
}

// `make --fidelity` keeps in the set's record the worst figures that `tables
// fidelity` prints for the same set against the same model.
TEST_F(FidelityCommand, MakeRecordsTheWorstFiguresTheReportPrints) {
  const std::string set = InDirectory("measured-at-make");
  const std::vector<std::string> model = {"--model", "elliptical", "--fwhm-a",
                                          "12",      "--fwhm-b",   "4"};
  std::vector<std::string> make = {"tables", "make", "--fidelity", "--out", set};
  make.insert(make.end(), model.begin(), model.end());
  const auto made = RunKorvalin(make);
  ASSERT_EQ(made.exitStatus, 0) << made.Output();
  std::vector<std::string> fidelity = {"tables", "fidelity", set};
  fidelity.insert(fidelity.end(), model.begin(), model.end());
  const auto report = RunKorvalin(fidelity);
  ASSERT_EQ(report.exitStatus, 0) << report.Output();

  std::smatch worst;
  ASSERT_TRUE(std::regex_search(
      report.out, worst,
      std::regex("worst of (\\d+) nodes: TV (\\S+)  stray light (\\S+)%  KS (\\S+)  W1 (\\S+) deg  "
                 "FWHM miss (\\S+)%  target beyond P\\[100\\] (\\S+)%")))
      << report.out;
  const RecordReading record =
      ReadRecordText(testing::FileContent(set + "/QVX/Korvalin_48207-record.txt"));
  ASSERT_TRUE(record.problems.empty()) << record.problems.front();
  const char* names[] = {"nodes",
                         "TV",
                         "stray light percent",
                         "KS",
                         "W1 deg",
                         "FWHM miss percent",
                         "target beyond P[100] percent"};
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(RecordValue(record.entries, std::string("fidelity ") + names[i]), worst[i + 1].str())
        << names[i];
  EXPECT_EQ(RecordValue(record.entries, "fidelity"), "");
}

// The target beside the set's record, which says what made the set: a note
// for another model, another option value (numbers as numbers) or an input
// file of other bytes; none where they agree or the record does not say.
TEST_F(FidelityCommand, ATargetThatContradictsTheRecordIsNoted) {
  const std::string note = "note: the target contradicts the set's record, which says it was "
                           "made from tophat --half-angle 10: ";
  struct Case {
    std::vector<std::string> target;
    std::string contradiction;  // after the note's start; empty for no note
  };
  const std::vector<Case> cases = {
      {{"--model", "tophat", "--half-angle", "10"}, ""},
      {{"--model", "tophat", "--half-angle", "10.0"}, ""},
      {{"--model", "tophat", "--half-angle", "12"}, "--half-angle is 12, not 10;"},
      {{"--model", "gaussian", "--fwhm", "10"}, "the model is gaussian, not tophat;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target[3]);
    std::vector<std::string> arguments = {"tables", "fidelity", Set(), "--node", "101"};
    arguments.insert(arguments.end(), c.target.begin(), c.target.end());
    const auto run = RunKorvalin(arguments);
    EXPECT_EQ(run.exitStatus, 0) << run.Output();
    if (c.contradiction.empty()) {
      EXPECT_EQ(run.err.find("contradicts"), std::string::npos) << run.err;
    } else {
      EXPECT_NE(run.err.find(note + c.contradiction), std::string::npos) << run.err;
    }
  }

  // A set without a record says nothing to contradict.
  const std::string bare = InDirectory("bare");
  std::filesystem::copy(Set(), bare, std::filesystem::copy_options::recursive);
  std::filesystem::remove(bare + "/QVX/Korvalin_48207-record.txt");
  const auto unrecorded = RunKorvalin(
      {"tables", "fidelity", bare, "--node", "101", "--model", "gaussian", "--fwhm", "10"});
  EXPECT_EQ(unrecorded.err.find("contradicts"), std::string::npos) << unrecorded.err;

  // A profile's file is judged by its bytes, wherever it is named from.
  const std::string csv = InDirectory("profile.csv");
  std::ofstream(csv) << "angle,intensity\n0,1\n5,0.8\n10,0.3\n20,0\n";
  const std::string profileSet = InDirectory("profile set");
  ASSERT_EQ(RunKorvalin({"tables", "make", "--model", "profile", "--csv-a", csv, "--tables",
                         profileSet}).exitStatus, 0);
  const std::vector<std::string> againstTheFile = {
      "tables", "fidelity", profileSet, "--node", "101", "--json", "--model", "profile", "--csv-a",
      csv};
  const auto same = RunKorvalin(againstTheFile);
  EXPECT_EQ(same.err.find("contradicts"), std::string::npos) << same.err;
  EXPECT_NE(same.out.find("\"record_contradictions\": []"), std::string::npos) << same.out;
  std::ofstream(csv) << "angle,intensity\n0,1\n5,0.9\n10,0.5\n20,0\n";
  const auto other = RunKorvalin(againstTheFile);
  EXPECT_NE(other.err.find("--csv-a " + csv + " holds other bytes than the file the set was made "
                           "from"),
            std::string::npos)
      << other.err;
  EXPECT_NE(other.out.find("holds other bytes"), std::string::npos) << other.out;
}

}  // namespace
}  // namespace korvalin::fidelity
