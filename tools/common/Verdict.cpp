/*
 * Collects a command's findings into a verdict, then turns that verdict into an exit status, a
 * closing text line and a JSON object. Add and Judge append findings. outcome() picks the gravest
 * outcome by the enum's declared order, and reasons() keeps only the findings at that outcome that
 * have text. ClosingLine and VerdictJson both read the same outcome() and reasons(), so the text
 * line and the JSON "line" and "reasons" come from one computation.
 */
#include "common/Verdict.h"

#include <algorithm>

#include "common/ToolLimits.h"

namespace korvalin {

void Verdict::Add(Outcome outcome, std::string text) {
  findings_.push_back({outcome, std::move(text), {}, std::nullopt, std::nullopt});
}

void Verdict::Judge(std::string figure, double value, std::optional<double> limit,
                    std::string failedText, std::string passedText) {
  // An absent limit adds no finding at all, so it can never raise the verdict's outcome.
  if (!limit) return;
  // A figure passes its limit when it is not above it.
  const bool holds = value <= *limit;
  // For example, a value of 0.05 against a limit of 0.05 holds and records Passed, while 0.582
  // against 0.05 records Failed with failedText. A NaN value compares false, so it is recorded as
  // Failed.
  findings_.push_back({holds ? Outcome::Passed : Outcome::Failed,
                       holds ? std::move(passedText) : std::move(failedText), std::move(figure),
                       value, limit});
}

Outcome Verdict::outcome() const {
  // Starting at Passed makes an empty verdict pass. std::max on the scoped enum compares by
  // declaration order, so findings Passed, NotTestedWhole and Failed give Failed.
  Outcome gravest = Outcome::Passed;
  for (const Finding& finding : findings_) gravest = std::max(gravest, finding.outcome);
  return gravest;
}

int Verdict::exitStatus() const { return ExitStatusOf(outcome()); }

std::vector<Finding> Verdict::reasons() const {
  std::vector<Finding> reasons;
  const Outcome own = outcome();
  // A finding with empty text, such as a Judge call with no passedText, stays in findings() but is
  // never a reason.
  for (const Finding& finding : findings_)
    if (finding.outcome == own && !finding.text.empty()) reasons.push_back(finding);
  return reasons;
}

int ExitStatusOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::Passed: return ExitSuccess;
    case Outcome::NotTestedWhole: return ExitNotCovered;
    // Warned and Failed share exit 2; only OutcomeName and Headline tell them apart.
    case Outcome::Warned: return ExitCheckFailed;
    case Outcome::Failed: return ExitCheckFailed;
    case Outcome::Refused: return ExitBadInput;
  }
  // Reached only for a value outside the declared enumerators, which exits as refused.
  return ExitBadInput;
}

const char* OutcomeName(Outcome outcome) {
  switch (outcome) {
    case Outcome::Passed: return "passed";
    case Outcome::NotTestedWhole: return "not_tested_whole";
    case Outcome::Warned: return "warned";
    case Outcome::Failed: return "failed";
    case Outcome::Refused: return "refused";
  }
  return "refused";
}

namespace {

// The closing line's first words for each outcome.
const char* Headline(Outcome outcome) {
  switch (outcome) {
    case Outcome::Passed: return "passed";
    case Outcome::NotTestedWhole: return "NOT tested whole";
    case Outcome::Warned: return "WARNED";
    case Outcome::Failed: return "FAILED";
    case Outcome::Refused: return "REFUSED";
  }
  return "REFUSED";
}

nlohmann::ordered_json FindingJson(const Finding& finding) {
  using Json = nlohmann::ordered_json;
  // An absent optional becomes JSON null rather than a missing key, so every finding object has
  // the same five keys.
  const auto number = [](const std::optional<double>& x) { return x ? Json(*x) : Json(nullptr); };
  return {{"outcome", OutcomeName(finding.outcome)},
          {"text", finding.text},
          {"figure", finding.figure.empty() ? Json(nullptr) : Json(finding.figure)},
          {"value", number(finding.value)},
          {"limit", number(finding.limit)}};
}

}  // namespace

std::string ClosingLine(const Verdict& verdict) {
  std::string words;
  // The passed text leads only when the verdict passed. For example, passedText "3 tables" with
  // Passed reasons "a" and "b" gives "passed: 3 tables; a; b".
  if (verdict.passed() && !verdict.passedText().empty()) words = verdict.passedText();
  for (const Finding& reason : verdict.reasons())
    words += (words.empty() ? "" : "; ") + reason.text;
  return std::string(Headline(verdict.outcome())) + (words.empty() ? "" : ": " + words);
}

nlohmann::ordered_json VerdictJson(const Verdict& verdict) {
  nlohmann::ordered_json reasons = nlohmann::ordered_json::array();
  for (const Finding& reason : verdict.reasons()) reasons.push_back(FindingJson(reason));
  nlohmann::ordered_json findings = nlohmann::ordered_json::array();
  for (const Finding& finding : verdict.findings()) findings.push_back(FindingJson(finding));
  return {{"outcome", OutcomeName(verdict.outcome())},
          {"exit_status", verdict.exitStatus()},
          {"passed", verdict.passed()},
          {"line", ClosingLine(verdict)},
          {"reasons", reasons},
          {"findings", findings}};
}

}  // namespace korvalin
