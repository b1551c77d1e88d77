// --json on every command that reports: one JSON document on standard output
// that parses, holding every figure the text shows, each agreeing with the
// text to the digits the text prints.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "support/CommandRun.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {
namespace {

using Json = nlohmann::json;

// The numbers of a line of text, as printed.
std::vector<std::string> NumbersIn(const std::string& line) {
  // Matches an optional sign, digits, an optional fraction and an optional lowercase exponent, so
  // "10-20" reads as 10 and -20. Static, so the pattern is compiled once for all calls.
  static const std::regex number(R"([-+]?\d+(\.\d+)?(e[-+]?\d+)?)");
  std::vector<std::string> found;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), number);
       it != std::sregex_iterator(); ++it)
    found.push_back(it->str());
  return found;
}

// Half a unit of the last digit a printed number shows: the most a figure
// printed from `value` can differ from it.
double HalfLastDigit(const std::string& printed) {
  // "1.5e3" gives end 3, dot 1, one decimal and scale 1000, so the result is 0.05 × 1000 = 50.
  // "12.34" gives 0.005.
  const std::size_t dot = printed.find('.');
  const std::size_t exponent = printed.find('e');
  const std::size_t end = exponent == std::string::npos ? printed.size() : exponent;
  const int decimals = dot == std::string::npos ? 0 : static_cast<int>(end - dot - 1);
  const double scale =
      exponent == std::string::npos ? 1.0 : std::pow(10.0, std::stoi(printed.substr(exponent + 1)));
  // The factor 1 + 1e-9 widens the bound a little, so a value that lies exactly half a unit away
  // still passes after floating rounding.
  return 0.5 * std::pow(10.0, -decimals) * scale * (1.0 + 1e-9);
}

// The figure as the text printed it agrees with the JSON's value.
void ExpectAgrees(const std::string& printed, const Json& value, const std::string& what) {
  // An ASSERT here returns from this helper only. The test goes on with its next figure.
  ASSERT_TRUE(value.is_number()) << what << ": " << value;
  EXPECT_LE(std::fabs(std::stod(printed) - value.get<double>()), HalfLastDigit(printed))
      << what << ": text " << printed << ", JSON " << value;
}

// The numbers of `line` against the JSON values, in the order the line prints
// them (the digits of names such as W1 and P[100] among them).
void ExpectLineAgrees(const std::string& line, const std::vector<Json>& values) {
  // The count must match exactly, so callers list every number the line prints, including digits
  // that are part of its wording.
  const std::vector<std::string> numbers = NumbersIn(line);
  ASSERT_EQ(numbers.size(), values.size()) << line;
  for (std::size_t i = 0; i < values.size(); ++i) ExpectAgrees(numbers[i], values[i], line);
}

// The line of `text` that starts with `start` (after spaces), or a failure.
std::string LineStarting(const std::string& text, const std::string& start) {
  // Leading spaces are skipped, and lines of spaces only are passed over. The first line that
  // matches is returned.
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find_first_not_of(' ') != std::string::npos &&
        line.compare(line.find_first_not_of(' '), start.size(), start) == 0)
      return line;
  // Returning an empty line makes the caller's count check fail too, since an empty line holds no
  // numbers.
  ADD_FAILURE() << "no line starting \"" << start << "\" in:\n" << text;
  return {};
}

// One set and one profile are made for the whole suite and shared by every test in it. A test that
// changes them must put them back.
class JsonOutput : public ::testing::Test {
 protected:
  // The directory is static, so it is allocated here and freed in TearDownTestSuite.
  static void SetUpTestSuite() {
    directory_ = new TemporaryDirectory;
    const CommandRun made = RunKorvalinShell(fmt::format(
        "tables make --model gaussian --fwhm 20 --tables '{}/set'", directory_->path()));
    ASSERT_EQ(made.exitStatus, 0) << made.Output();
    std::ofstream profile(directory_->path() + "/profile.csv");
    // Seventeen points from -40 to 40. At 10 degrees the value is exp(-ln 2) + 0.01 = 0.51. The
    // 0.01 floor gives --plus-floor a third parameter to fit.
    profile << "angle,intensity\n";
    for (int angle = -40; angle <= 40; angle += 5)
      profile << angle << "," << 0.01 + std::exp(-4.0 * std::log(2.0) * angle * angle / 400.0)
              << "\n";
  }
  static void TearDownTestSuite() { delete directory_; }

  static std::string Filled(const std::string& arguments) {
    std::string text = arguments;
    // Every occurrence of each key is replaced, including the examples folder fixed at build time.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{d}", directory_->path()},
                                     {"{lib}", BuiltModulePath()},
                                     {"{examples}", KORVALIN_EXAMPLES_DIR}})
      for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key))
        text.replace(at, key.size(), value);
    return text;
  }

  // The command's text, and its --json parsed; both with the exit status `status`.
  static std::pair<std::string, Json> TextAndJson(const std::string& arguments, int status = 0) {
    // Two separate runs, so each figure must come out the same in both for the text and the JSON
    // to agree.
    const CommandRun text = RunKorvalinShell(Filled(arguments));
    EXPECT_EQ(text.exitStatus, status) << arguments << "\n" << text.Output();
    const CommandRun json = RunKorvalinShell(Filled(arguments) + " --json");
    EXPECT_EQ(json.exitStatus, status) << arguments << " --json\n" << json.Output();
    // If parsing fails, a failure is recorded and a null Json is returned in place of a document.
    Json parsed;
    try {
      parsed = Json::parse(json.out);
    } catch (const Json::parse_error& error) {
      ADD_FAILURE() << arguments << " --json: " << error.what() << "\n" << json.out;
    }
    return {text.out, parsed};
  }

  static TemporaryDirectory* directory_;
};

// Null until SetUpTestSuite runs.
TemporaryDirectory* JsonOutput::directory_ = nullptr;

TEST_F(JsonOutput, CheckCountsAndVerdict) {
  // Ten bytes beyond 125000 gives the check one diagnostic. The size is restored before any
  // assertion, so a failure cannot leave the shared set altered.
  std::filesystem::resize_file(directory_->path() + "/set/QVX/Korvalin_48207106.bin", 125010);
  const auto [text, json] = TextAndJson("tables check '{d}/set'");
  std::filesystem::resize_file(directory_->path() + "/set/QVX/Korvalin_48207106.bin", 125000);
  // The path prefix is cut off so that digits in the folder name are not read as figures.
  const std::string last = LineStarting(text, Filled("{d}/set: "));
  ExpectLineAgrees(last.substr(Filled("{d}/set: ").size()), {json["errors"], json["warnings"]});
  // Lines starting "passed: " show that the diagnostic does not fail the check.
  EXPECT_EQ(LineStarting(text, "passed: "), json["verdict"]["line"].get<std::string>());
  ASSERT_EQ(json["diagnostics"].size(), 1u);
  EXPECT_NE(text.find(json["diagnostics"][0]["message"].get<std::string>()), std::string::npos);
  EXPECT_EQ(json["record"]["present"], true);
  EXPECT_NE(text.find(json["record"]["entries"][0]["value"].get<std::string>()), std::string::npos);
}

TEST_F(JsonOutput, ShowEveryTableFigure) {
  const auto [text, json] = TextAndJson("tables show '{d}/set'");
  // The set made in SetUpTestSuite has 35 nodes. Each node's line starts with its table number and
  // a space.
  ASSERT_EQ(json["nodes"].size(), 35u);
  for (const Json& node : json["nodes"]) {
    const std::string line = LineStarting(text, std::to_string(node["table"].get<int>()) + " ");
    ExpectLineAgrees(line, {node["table"], node["theta_in_deg"], node["phi_in_deg"],
                            node["median_polar_deg"], node["polar90_deg"], node["spread_a_deg"],
                            node["spread_b_deg"], node["spread_ratio"], node["kept"]});
  }
}

TEST_F(JsonOutput, ShowComparisonFigures) {
  const auto [text, json] =
      TextAndJson("tables show '{d}/set' --compare '{examples}/datasheet/line-diffuser-a.csv'");
  ASSERT_EQ(json["comparisons"].size(), 1u);
  const Json& compared = json["comparisons"][0];
  const std::string line = LineStarting(text, compared["label"].get<std::string>());
  // Only the part from ", table" on is read, so digits in the label are left out.
  const std::string figures = line.substr(line.find(", table"));
  ExpectLineAgrees(figures, {compared["table"], compared["rms_difference_percent_of_peak"],
                             compared["points"], compared["lobe_rms_difference_percent_of_peak"],
                             compared["lobe_points"]});
}

// The line of a node's fidelity figures against its JSON.
void ExpectNodeAgrees(const std::string& line, const Json& node) {
  // The bare 1, 100 and 86 are numbers the line prints as part of its wording. They must match as
  // printed.
  ExpectLineAgrees(
      line,
      {node["table"], node["tv"], node["stray_light_percent"], node["ks_of_g"], 1,
       node["w1_of_g_deg"], node["fwhm_a"]["tables_deg"], node["fwhm_a"]["target_deg"],
       node["fwhm_a"]["miss_percent"], node["fwhm_b"]["tables_deg"], node["fwhm_b"]["target_deg"],
       node["fwhm_b"]["miss_percent"], 100, node["target_beyond_last_entry_percent"],
       node["cut_of_whole_target_percent"], 86, node["beyond_reach_percent"]});
}

// The line of the worst figures ("worst of N nodes: ...") against its JSON.
void ExpectWorstAgrees(const std::string& line, const Json& worst) {
  // Same wording numbers as a node's line, with a single FWHM miss in place of the two axes.
  ExpectLineAgrees(line, {worst["nodes"], worst["tv"], worst["stray_light_percent"],
                          worst["ks_of_g"], 1, worst["w1_of_g_deg"], worst["fwhm_miss_percent"],
                          100, worst["target_beyond_last_entry_percent"],
                          worst["cut_of_whole_target_percent"]});
}

TEST_F(JsonOutput, FidelityEveryNodeTheWorstAndTheLimits) {
  // --max-tv 1e-6 cannot be met, so both runs must exit with 2 and report that one limit was
  // exceeded.
  const auto [text, json] = TextAndJson(
      "tables fidelity '{d}/set' --model gaussian --fwhm 20 --node 101 --node 305 --max-tv 1e-6",
      2);
  ASSERT_EQ(json["nodes"].size(), 2u);
  for (const Json& node : json["nodes"])
    ExpectNodeAgrees(LineStarting(text, fmt::format("table {}:", node["table"].get<int>())), node);
  // The text is expected to say "worst of 2" for the two nodes given.
  ExpectWorstAgrees(LineStarting(text, "worst of 2 nodes:"), json["worst"]);
  ASSERT_EQ(json["limits_exceeded"].size(), 1u);
  EXPECT_NE(text.find(json["limits_exceeded"][0].get<std::string>()), std::string::npos);
  EXPECT_EQ(json["passed"], false);
}

TEST_F(JsonOutput, MakePrintsAndGivesTheFidelityItMeasured) {
  // The text run writes the set first. --replace lets the --json run write over it.
  const auto [text, json] = TextAndJson(
      "tables make --model gaussian --fwhm 20 --tables '{d}/measured' --replace --fidelity");
  const std::string line = LineStarting(text, "fidelity against the model");
  // The line is cut at "worst of" so its leading words add no numbers. The make command's fidelity
  // has the same fields as fidelity's worst.
  ExpectWorstAgrees(line.substr(line.find("worst of")), json["fidelity"]);
  EXPECT_EQ(json["tables"], Filled("{d}/measured"));
  EXPECT_NE(text.find(json["record"].get<std::string>()), std::string::npos);
}

// The lines of the report of one incidence: from its heading to the blank line after it.
std::string IncidenceSection(const std::string& text, const Json& incidence) {
  const double theta = incidence["theta_deg"].get<double>();
  const double phi = incidence["phi_deg"].get<double>();
  // fmt prints 0.0 as "0" and 10.0 as "10", as the headings print them. Phi 0 has no azimuth part.
  const std::string heading = phi == 0.0
                                  ? fmt::format("\nincidence {}°\n", theta)
                                  : fmt::format("\nincidence {}° at azimuth {}°\n", theta, phi);
  const std::size_t start = text.find(heading);
  if (start == std::string::npos) {
    ADD_FAILURE() << "no \"" << heading << "\" in:\n" << text;
    return {};
  }
  // Starts past the leading newline and ends with the newline before the blank line. With no blank
  // line after, npos makes substr run to the end of the text.
  return text.substr(start + 1, text.find("\n\n", start + 1) - start);
}

TEST_F(JsonOutput, TraceEveryIncidenceAndTheVerdict) {
  // "10,30" is theta 10 at azimuth 30, so the two sections have different headings.
  const auto [text, json] = TextAndJson(
      "trace --lib '{lib}' --tables '{d}/set' --incidence 0 --incidence 10,30 --rays 100000 "
      "--threads 2 --against '--model gaussian --fwhm 20'");
  ASSERT_EQ(json["incidences"].size(), 2u);
  EXPECT_EQ(json["rays_per_incidence"], 100000);
  for (const Json& incidence : json["incidences"]) {
    // Lines are looked up within the section so that each incidence's "mean" is its own and not
    // the first in the text.
    const std::string section = IncidenceSection(text, incidence);
    const Json& traced = incidence["polar_angle_from_the_ray"]["traced"];
    const Json& tables = incidence["polar_angle_from_the_ray"]["tables"];
    ExpectLineAgrees(LineStarting(section, "refused"),
                     {incidence["refused_percent"], incidence["tables_refused_percent"]});
    ExpectLineAgrees(LineStarting(section, "mean"), {traced["mean_deg"], tables["mean_deg"]});
    // 50 and 90 are the printed labels' own numbers.
    ExpectLineAgrees(LineStarting(section, "50th percentile"),
                     {50, traced["percentile_50_deg"], tables["percentile_50_deg"]});
    ExpectLineAgrees(LineStarting(section, "90th percentile"),
                     {90, traced["percentile_90_deg"], tables["percentile_90_deg"]});
    ExpectLineAgrees(LineStarting(section, "anisotropy"),
                     {traced["anisotropy"], tables["anisotropy"]});
    const Json& fit = incidence["goodness_of_fit"];
    ASSERT_EQ(fit["tested"], true);
    ExpectLineAgrees(LineStarting(section, "goodness of fit"),
                     {fit["chi_square"], fit["degrees_of_freedom"], fit["bins_pooled"], fit["p"]});
    const Json& against = incidence["against"];
    ExpectLineAgrees(LineStarting(section, "TV"), {against["tv"], against["sampling_alone"]["tv"]});
    EXPECT_EQ(incidence["speed"]["threads"], 2);
  }
  // "passed" must be true exactly when the text has a line starting "passed:".
  EXPECT_EQ(json["passed"], text.find("\npassed:") != std::string::npos) << text;
}

// An incidence that could not be tested has no chi-square and no degrees of
// freedom (null, not 0); the counts are whole numbers, never printed as 200000.0.
TEST_F(JsonOutput, TraceUntestedFiguresAreNullAndCountsWhole) {
  const auto [text, json] = TextAndJson(
      "trace --lib '{lib}' --tables '{d}/set' --incidence 30 --incidence 0 --rays 2e4 "
      "--threads 2 --against '--model gaussian --fwhm 20'",
      3);
  ASSERT_EQ(json["incidences"].size(), 2u);
  const Json& beyond = json["incidences"][0]["goodness_of_fit"];
  EXPECT_EQ(beyond["tested"], false);
  for (const char* figure : {"chi_square", "degrees_of_freedom", "bins_pooled", "p"})
    EXPECT_TRUE(beyond[figure].is_null()) << figure << ": " << beyond[figure];
  // Index 1 is incidence 0, the tested one.
  const Json& tested = json["incidences"][1];
  EXPECT_TRUE(tested["goodness_of_fit"]["degrees_of_freedom"].is_number_integer());
  EXPECT_TRUE(tested["goodness_of_fit"]["rays_where_none_expected"].is_number_integer());
  EXPECT_TRUE(tested["against"]["rays"].is_number_integer()) << tested["against"]["rays"];
  // The count given as 2e4 must come back as the integer 20000.
  EXPECT_EQ(tested["against"]["rays"], 20000);
  EXPECT_EQ(json["rays_per_incidence"], 20000);
}

TEST_F(JsonOutput, FitEveryParameterAndTheResiduals) {
  const auto [text, json] =
      TextAndJson("fit --model gaussian --plus-floor --csv-a '{d}/profile.csv'");
  // --plus-floor adds a third parameter to the gaussian's.
  ASSERT_EQ(json["parameters"].size(), 3u);
  for (const Json& parameter : json["parameters"]) {
    const std::string name = parameter["name"].get<std::string>() + " ";
    // The name is cut off first so that digits in it are not read.
    ExpectLineAgrees(LineStarting(text, name).substr(name.size()),
                     {parameter["value"], parameter["std_error"], parameter["relative_percent"],
                      parameter["interval_95"][0], parameter["interval_95"][1]});
  }
  ExpectLineAgrees(LineStarting(text, "RMS residual:"),
                   {json["rms_residual_ln"], json["rms_residual_percent_of_peak"]});
  // The literal zeros are numbers the points line prints as they stand.
  ExpectLineAgrees(LineStarting(text, "points:"),
                   {json["points"]["used"], json["points"]["culled"], json["points"]["value_zero"],
                    0, json["points"]["model_zero"], 0});
  ExpectLineAgrees(
      LineStarting(text, "reduced chi-square:"),
      {json["lack_of_fit"]["reduced_chi_square"], json["lack_of_fit"]["residual_spread_ln"],
       json["lack_of_fit"]["noise_ln"], json["lack_of_fit"]["reduced_chi_square_limit"]});
}

// Bench's figures differ from run to run: one run, its settings and figures.
TEST_F(JsonOutput, BenchSettingsAndFigures) {
  // Bench is run once, with --json only, since its timings would not match a second run.
  const CommandRun run =
      RunKorvalinShell(Filled("bench --lib '{lib}' --rounds 3 --calls 2000 --threads 2 --json"));
  ASSERT_EQ(run.exitStatus, 0) << run.Output();
  const Json json = Json::parse(run.out);
  EXPECT_EQ(json["rounds"], 3);
  EXPECT_EQ(json["calls"], 2000);
  EXPECT_EQ(json["threads"], 2);
  EXPECT_EQ(json["tables"]["mix"], true);
  // Only the sign of each timing is checked, as the values vary from run to run.
  for (const char* pass : {"mix", "floor", "normal", "oblique"})
    EXPECT_GT(json["ns_per_call"][pass].get<double>(), 0.0) << pass;
  EXPECT_GT(json["mix_over_floor"].get<double>(), 0.0);
}

}  // namespace
}  // namespace korvalin::testing
