// Every command that judges gives one verdict: the closing line of its text,
// the "verdict" of its JSON and its exit status say the same outcome, for
// every outcome the command can reach. The exit status each outcome must give
// is written here, once, as the documentation states it, so that a verdict
// whose outcome maps to another status fails every command's cases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/CommandRun.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

using Json = nlohmann::json;

// What each outcome is called, how its closing line starts and the status it exits with.
struct OutcomeFacts {
  const char* name;
  const char* headline;
  int exitStatus;
};
constexpr OutcomeFacts Passed{"passed", "passed", 0};
constexpr OutcomeFacts NotTestedWhole{"not_tested_whole", "NOT tested whole", 3};
constexpr OutcomeFacts Warned{"warned", "WARNED", 2};
constexpr OutcomeFacts Failed{"failed", "FAILED", 2};
constexpr OutcomeFacts Refused{"refused", "REFUSED", 1};

struct VerdictCase {
  const char* name;
  std::string arguments;  // shell words; {d}, {lib} and {examples} filled in
  OutcomeFacts outcome;
  std::string reason;  // a part of the closing line that names why
};

// The last line of a text that is not empty.
std::string LastLine(const std::string& text) {
  std::istringstream lines(text);
  std::string last;
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) last = line;
  return last;
}

class VerdictAgreement : public ::testing::TestWithParam<VerdictCase> {
 protected:
  static void SetUpTestSuite() {
    directory_ = new TemporaryDirectory;
    const std::string d = directory_->path();
    for (const char* set : {"set", "long"}) {
      const CommandRun made = RunKorvalinShell(
          fmt::format("tables make --model gaussian --fwhm 20 --tables '{}/{}'", d, set));
      ASSERT_EQ(made.exitStatus, 0) << made.Output();
    }
    // Bytes after a table: a warning, which the library accepts.
    std::filesystem::resize_file(d + "/long/QVX/Korvalin_48207106.bin", 125010);
    std::filesystem::create_directories(d + "/empty/QVX");
  }
  static void TearDownTestSuite() { delete directory_; }

  static std::string Filled(std::string text) {
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{d}", directory_->path()},
                                     {"{lib}", BuiltModulePath()},
                                     {"{examples}", KORVALIN_EXAMPLES_DIR}})
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
        text.replace(at, key.size(), value);
    return text;
  }

  static TemporaryDirectory* directory_;
};

TemporaryDirectory* VerdictAgreement::directory_ = nullptr;

TEST_P(VerdictAgreement, TextJsonAndExitStatusSayTheSame) {
  const VerdictCase& c = GetParam();
  const std::string arguments = Filled(c.arguments);
  const CommandRun text = RunKorvalinShell(arguments);
  const CommandRun json = RunKorvalinShell(arguments + " --json");
  const std::string closing = LastLine(text.out);
  SCOPED_TRACE(text.Output() + "\n--json:\n" + json.Output());

  EXPECT_EQ(text.exitStatus, c.outcome.exitStatus);
  EXPECT_EQ(json.exitStatus, c.outcome.exitStatus);
  EXPECT_EQ(closing.rfind(std::string(c.outcome.headline) + ":", 0), 0u) << closing;
  EXPECT_NE(closing.find(c.reason), std::string::npos) << c.reason;

  Json document;
  ASSERT_NO_THROW(document = Json::parse(json.out));
  const Json& verdict = document["verdict"];
  EXPECT_EQ(verdict["outcome"], c.outcome.name);
  EXPECT_EQ(verdict["exit_status"], c.outcome.exitStatus);
  EXPECT_EQ(verdict["passed"], std::string(c.outcome.name) == "passed");
  EXPECT_EQ(verdict["line"], closing);
  EXPECT_EQ(document["exit_status"], c.outcome.exitStatus);
  EXPECT_EQ(document["passed"], verdict["passed"]);
  // The reasons are the findings that call for the verdict's outcome; a limit
  // that failed names its figure above its limit, one that held, not above.
  ASSERT_FALSE(verdict["findings"].empty() && c.outcome.exitStatus != 0);
  for (const Json& finding : verdict["findings"]) {
    if (finding["limit"].is_null()) continue;
    const bool held = finding["value"].get<double>() <= finding["limit"].get<double>();
    EXPECT_EQ(finding["outcome"], held ? "passed" : "failed") << finding;
  }
  for (const Json& reason : verdict["reasons"]) {
    EXPECT_EQ(reason["outcome"], c.outcome.name) << reason;
    EXPECT_NE(closing.find(reason["text"].get<std::string>()), std::string::npos) << reason;
  }
}

const std::string Trace = "trace --lib '{lib}' --tables '{d}/set' --threads 2 ";
const std::string Fidelity = "tables fidelity '{d}/set' --model gaussian --fwhm 20 --node 101 ";
const std::string Make =
    "tables make --model gaussian --fwhm 20 --tables '{d}/made' --replace --fidelity ";
const std::string Compare =
    "tables show '{d}/set' --compare '{examples}/datasheet/line-diffuser-a.csv' ";
const std::string Fit = "fit --model abg --csv '{examples}/fit/noisy-scan.csv' --quantity bsdf ";

INSTANTIATE_TEST_SUITE_P(
    Commands, VerdictAgreement,
    ::testing::Values(
        VerdictCase{"check_sound", "tables check '{d}/set'", Passed, "the set is sound"},
        VerdictCase{"check_loads_with_a_warning", "tables check '{d}/long'", Passed,
                    "the library loads this set"},
        VerdictCase{"check_refused", "tables check '{d}/empty'", Refused,
                    "the library refuses this set"},
        VerdictCase{"fidelity_without_limits", Fidelity, Passed, "no limit given"},
        VerdictCase{"fidelity_within_its_limit", Fidelity + "--max-tv 1", Passed,
                    "worst TV"},
        VerdictCase{"fidelity_beyond_its_limit", Fidelity + "--max-tv 1e-6 --max-ks 1", Failed,
                    "worst TV"},
        VerdictCase{"fidelity_cut_beyond_its_limit", Fidelity + "--max-cut 0.01", Failed,
                    "worst cut of the whole target (%)"},
        VerdictCase{"make_fidelity_within_its_limit", Make + "--max-tv 1", Passed,
                    "within the limit 1"},
        VerdictCase{"make_fidelity_beyond_its_limit", Make + "--max-stray 0", Failed,
                    "exceeds the limit 0"},
        VerdictCase{"compare_without_limit", Compare, Passed, "no --max-rms given"},
        VerdictCase{"compare_within_its_limit", Compare + "--max-rms 100", Passed,
                    "within --max-rms 100%"},
        VerdictCase{"compare_beyond_its_limit", Compare + "--max-rms 0.01", Failed,
                    "exceeds --max-rms 0.01%"},
        VerdictCase{"trace_passed", Trace + "--incidence 0 --rays 20000", Passed,
                    "every incidence tested fits its tables"},
        VerdictCase{"trace_beyond_the_grid", Trace + "--incidence 30 --incidence 5 --rays 20000",
                    NotTestedWhole, "at incidence 30°: beyond the grid"},
        VerdictCase{"trace_target_within_its_limit",
                    Trace + "--incidence 0 --rays 1e5 --against '--model gaussian --fwhm 20' "
                            "--max-tv 0.05",
                    Passed, "the target's --max-tv 0.05 holds"},
        VerdictCase{"trace_target_beyond_its_limit",
                    Trace + "--incidence 0 --rays 1e5 --against '--model elliptical --fwhm-a 20 "
                            "--fwhm-b 5' --max-tv 0.05",
                    Failed, "at incidence 0°: TV "},
        // A limit exceeded outweighs an incidence not tested.
        VerdictCase{"trace_target_beyond_its_limit_and_beyond_the_grid",
                    Trace + "--incidence 30 --incidence 5 --rays 1e5 --against '--model "
                            "elliptical --fwhm-a 20 --fwhm-b 5' --max-tv 0.05",
                    Failed, "at incidence 5°: TV "},
        VerdictCase{"fit_passed", Fit + "--plus-floor --exclude-cone 1.5 --outliers 5", Passed,
                    "the model describes the data to their noise"},
        VerdictCase{"fit_warned", Fit, Warned, "lack of fit: "}),
    [](const ::testing::TestParamInfo<VerdictCase>& info) { return info.param.name; });

}  // namespace
}  // namespace korvalin::testing
