/*
 * Declares the five limit options on a command and turns the limits given into one Verdict on the
 * worst figures. AddLimit stores a value only when its flag appears, so a limit not given stays
 * empty. FidelityVerdictOf then adds one finding for each limit given, comparing in the units the
 * report prints: percent for stray light and cut.
 */
#include "korvalin/fidelity/FidelityLimits.h"

#include <CLI/CLI.hpp>
#include <fmt/format.h>

namespace korvalin::fidelity {
namespace {

// A limit option that is set only when given.
CLI::Option* AddLimit(CLI::App& command, const char* flag, std::optional<double>& limit,
                      const char* help) {
  // The callback holds `limit` by reference, so the FidelityLimits passed to AddFidelityLimits
  // must outlive the parse; CLI::NonNegativeNumber rejects a negative limit before the callback
  // stores it.
  return command
      .add_option_function<double>(
          flag, [&limit](double value) { limit = value; }, help)
      ->check(CLI::NonNegativeNumber);
}

// One limit judged on its worst figure: `what` names it in the text, `figure` in the JSON.
void JudgeWorst(Verdict& verdict, const char* figure, const char* what, double worst,
                const std::optional<double>& limit) {
  // A limit not given adds no finding.
  if (!limit) return;
  verdict.Judge(figure, worst, limit,
                fmt::format("worst {} {:.6g} exceeds the limit {:.6g}", what, worst, *limit),
                fmt::format("worst {} {:.6g} within the limit {:.6g}", what, worst, *limit));
}

}  // namespace

std::vector<CLI::Option*> AddFidelityLimits(CLI::App& command, FidelityLimits& limits) {
  return {AddLimit(command, "--max-tv", limits.totalVariation,
                   "Fail (exit 2) if the worst TV exceeds this"),
          AddLimit(command, "--max-stray,--max-halo", limits.strayLight,
                   "Fail (exit 2) if the worst stray light exceeds this many percent"),
          AddLimit(command, "--max-ks", limits.polarKs,
                   "Fail (exit 2) if the worst KS of G exceeds this"),
          AddLimit(command, "--max-w1", limits.polarW1,
                   "Fail (exit 2) if the worst W1 of G exceeds this many degrees"),
          AddLimit(command, "--max-cut", limits.cut,
                   "Fail (exit 2) if the worst share of the whole target's light the tables "
                   "cannot draw (beyond 86 degrees, or beyond P[100]) exceeds this many percent")};
}

Verdict FidelityVerdictOf(const WorstFigures& worst, const FidelityLimits& limits) {
  const bool anyLimit =
      limits.totalVariation || limits.strayLight || limits.polarKs || limits.polarW1 || limits.cut;
  // Without any limit the verdict is built with the note "measured, no limit given"; with any
  // limit, with an empty text.
  Verdict verdict(anyLimit ? "" : "measured, no limit given");
  JudgeWorst(verdict, "tv", "TV", worst.totalVariation, limits.totalVariation);
  // Shares are multiplied by 100 so they compare with limits given in percent: a worst stray light
  // of 0.0004 is judged as 0.04 against --max-stray 0.05, and passes.
  JudgeWorst(verdict, "stray_light_percent", "stray light (%)", 100.0 * worst.strayLight,
             limits.strayLight);
  JudgeWorst(verdict, "ks_of_g", "KS", worst.polarKs, limits.polarKs);
  JudgeWorst(verdict, "w1_of_g_deg", "W1 (degrees)", worst.polarW1, limits.polarW1);
  JudgeWorst(verdict, "cut_of_whole_target_percent", "cut of the whole target (%)",
             100.0 * worst.cut, limits.cut);
  return verdict;
}

}  // namespace korvalin::fidelity
