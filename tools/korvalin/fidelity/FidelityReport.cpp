/*
 * Formats the fidelity figures as text. NodeLine gives one line per node, WorstLine the worst over
 * the nodes, and WorstRecord the same worst figures as named values at the line's precisions.
 * Shares are multiplied by 100 to print as percent.
 */
#include "korvalin/fidelity/FidelityReport.h"

#include <cmath>

#include <fmt/format.h>

namespace korvalin::fidelity {
namespace {

// "19.09/19.93 deg (-4.2%)": the tables' width, the target's, and the miss; the line
// names the order ("FWHM tables/target").
std::string WidthText(double tables, double target) {
  // A width that is not finite, as FullWidthAtHalfMaximum returns for a profile with no light,
  // prints "undefined" in place of NaN.
  if (!std::isfinite(tables) || !std::isfinite(target)) return "undefined";
  // The miss is relative to the target: 10.5 against 10.0 gives 100 × (1.05 − 1) = +5.0%, printed
  // with its sign.
  return fmt::format("{:.2f}/{:.2f} deg ({:+.1f}%)", tables, target,
                     100.0 * (tables / target - 1.0));
}

}  // namespace

std::string NodeLine(const NodeFigures& node) {
  const FidelityFigures& f = node.figures;
  // "beyond 86 deg" is beyondReach alone, shown beside the cut, which also counts the light beyond
  // P[100].
  return fmt::format(
      "table {}: TV {:.4f}  stray light {:.3f}%  KS {:.4f}  W1 {:.4f} deg  "
      "FWHM tables/target a {}  b {}  target beyond P[100] {:.3f}%  "
      "cut of the whole target {:.3f}% (beyond 86 deg {:.3f}%)",
      node.tableNumber, f.totalVariation, 100.0 * f.strayLight, f.polarKs, f.polarW1,
      WidthText(f.tables.alongA, f.target.alongA), WidthText(f.tables.alongB, f.target.alongB),
      100.0 * f.beyondLastEntry, 100.0 * CutOfWholeTarget(f), 100.0 * f.beyondReach);
}

std::string WorstLine(const WorstFigures& worst, std::size_t nodes) {
  return fmt::format(
      "worst of {} node{}: TV {:.4f}  stray light {:.3f}%  KS {:.4f}  W1 {:.4f} deg  "
      "FWHM miss {:.1f}%  target beyond P[100] {:.3f}%  cut of the whole target {:.3f}%",
      nodes, nodes == 1 ? "" : "s", worst.totalVariation, 100.0 * worst.strayLight, worst.polarKs,
      worst.polarW1, 100.0 * worst.fullWidthMiss, 100.0 * worst.beyondLastEntry,
      100.0 * worst.cut);
}

std::vector<NamedValue> WorstRecord(const WorstFigures& worst, std::size_t nodes) {
  return {{"nodes", fmt::format("{}", nodes)},
          {"TV", fmt::format("{:.4f}", worst.totalVariation)},
          {"stray light percent", fmt::format("{:.3f}", 100.0 * worst.strayLight)},
          {"KS", fmt::format("{:.4f}", worst.polarKs)},
          {"W1 deg", fmt::format("{:.4f}", worst.polarW1)},
          {"FWHM miss percent", fmt::format("{:.1f}", 100.0 * worst.fullWidthMiss)},
          {"target beyond P[100] percent", fmt::format("{:.3f}", 100.0 * worst.beyondLastEntry)},
          {"cut of the whole target percent", fmt::format("{:.3f}", 100.0 * worst.cut)}};
}

}  // namespace korvalin::fidelity
