// The verdict of a command that judges (tables check, tables fidelity, tables
// make --fidelity, tables show --compare, trace, fit): one value, derived once,
// from which the text's closing line, the JSON document's "verdict" and the
// exit status all come.
//
// A verdict is a list of findings. Each finding names the outcome it calls
// for and, where it judges a figure, the figure and its limit; the verdict's
// outcome is the gravest its findings call for, and its exit status is that
// outcome's.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace korvalin {

// What a command concludes, from the mildest to the gravest.
enum class Outcome {
  Passed,          // every judgement holds                                  exit 0
  NotTestedWhole,  // no fault found, but not everything asked was tested    exit 3
  Warned,          // the result stands, with a warning not to trust it      exit 2
  Failed,          // a judgement does not hold                              exit 2
  Refused,         // the input cannot be used as it is                      exit 1
};

// One finding: what it calls for, the sentence that says it, and the figure
// and limit it judged, where it judged one.
struct Finding {
  Outcome outcome;
  std::string text;              // "TV 0.582 exceeds --max-tv 0.05 at incidence 0°"
  std::string figure;            // the figure's name as the JSON names it ("tv"), or empty
  std::optional<double> value;   // the figure, in the units the text prints
  std::optional<double> limit;   // the limit it was held to
};

class Verdict {
 public:
  // A verdict whose closing line, when it passes, says `passedText`.
  explicit Verdict(std::string passedText = {}) : passedText_(std::move(passedText)) {}

  // A finding without a figure.
  void Add(Outcome outcome, std::string text);
  // A figure judged against a limit: Failed with `failedText` when the figure
  // lies above it, Passed with `passedText` when not. Nothing when no limit is given.
  void Judge(std::string figure, double value, std::optional<double> limit, std::string failedText,
             std::string passedText = {});
  // Sets the words of the closing line for a passed verdict.
  void SetPassedText(std::string text) { passedText_ = std::move(text); }

  Outcome outcome() const;
  int exitStatus() const;
  bool passed() const { return outcome() == Outcome::Passed; }
  const std::vector<Finding>& findings() const { return findings_; }
  // The findings that call for the verdict's own outcome: the reasons for it.
  std::vector<Finding> reasons() const;
  const std::string& passedText() const { return passedText_; }

 private:
  std::string passedText_;
  std::vector<Finding> findings_;
};

// The exit status of an outcome: 0, 3, 2, 2 and 1 in the order declared.
int ExitStatusOf(Outcome outcome);

// "passed", "not_tested_whole", "warned", "failed", "refused".
const char* OutcomeName(Outcome outcome);

// The closing line of the text: "passed: ...", "NOT tested whole: ...",
// "WARNED: ...", "FAILED: ...", "REFUSED: ...", the reasons joined by "; ".
std::string ClosingLine(const Verdict& verdict);

// {"outcome", "exit_status", "passed", "line", "reasons": [FINDING],
//  "findings": [FINDING]} with FINDING = {"outcome", "text", "figure",
// "value", "limit"} (null where a finding judged no figure).
nlohmann::ordered_json VerdictJson(const Verdict& verdict);

}  // namespace korvalin
