/*
 * Builds the JSON form of the fidelity report. NodeJson and WorstJson turn one node's figures, and
 * the worst over all nodes, into objects whose keys carry their units, multiplying shares by 100
 * to give percent. FidelityDocument gathers these with the target text, the record contradictions
 * and the verdict. TargetText renders the model choice as one line of text.
 */
#include "korvalin/fidelity/FidelityJson.h"

#include <fmt/format.h>

namespace korvalin::fidelity {
namespace {

// A full width of the tables beside the target's, and the miss in percent.
cli::Json WidthJson(double tables, double target) {
  // miss_percent is the tables' width relative to the target's: tables 10.5 and target 10.0 give
  // 100 × (1.05 − 1) = 5.0, and a narrower drawn beam gives a negative miss.
  return {{"tables_deg", tables},
          {"target_deg", target},
          {"miss_percent", 100.0 * (tables / target - 1.0)}};
}

}  // namespace

cli::Json NodeJson(const NodeFigures& node) {
  const FidelityFigures& f = node.figures;
  return {{"table", node.tableNumber},
          {"tv", f.totalVariation},
          {"stray_light_percent", 100.0 * f.strayLight},
          {"ks_of_g", f.polarKs},
          {"w1_of_g_deg", f.polarW1},
          {"fwhm_a", WidthJson(f.tables.alongA, f.target.alongA)},
          {"fwhm_b", WidthJson(f.tables.alongB, f.target.alongB)},
          {"target_beyond_last_entry_percent", 100.0 * f.beyondLastEntry},
          {"beyond_reach_percent", 100.0 * f.beyondReach},
          {"cut_of_whole_target_percent", 100.0 * CutOfWholeTarget(f)}};
}

cli::Json WorstJson(const WorstFigures& worst, std::size_t nodes) {
  return {{"nodes", nodes},
          {"tv", worst.totalVariation},
          {"stray_light_percent", 100.0 * worst.strayLight},
          {"ks_of_g", worst.polarKs},
          {"w1_of_g_deg", worst.polarW1},
          {"fwhm_miss_percent", 100.0 * worst.fullWidthMiss},
          {"target_beyond_last_entry_percent", 100.0 * worst.beyondLastEntry},
          {"cut_of_whole_target_percent", 100.0 * worst.cut}};
}

std::string TargetText(const tables::ModelChoice& choice) {
  std::string text = choice.model;
  // Options whose value is empty are left out, so only options in effect follow the model name,
  // each as " flag value".
  for (const auto& [option, value] : tables::OptionValues(choice))
    if (!value.empty()) text += fmt::format(" {} {}", option->flag, value);
  return text;
}

cli::Json FidelityDocument(const std::string& tables, const std::string& target,
                           const std::vector<NodeFigures>& figures, const WorstFigures& worst,
                           const Verdict& verdict, const cli::Json& recordContradictions) {
  cli::Json nodes = cli::Json::array();
  for (const NodeFigures& node : figures) nodes.push_back(NodeJson(node));
  cli::Json exceeded = cli::Json::array();
  // Only failed findings go under limits_exceeded; passed ones still reach the document through
  // the "verdict" entry.
  for (const Finding& reason : verdict.reasons())
    if (reason.outcome == Outcome::Failed) exceeded.push_back(reason.text);
  return {{"tables", tables},
          {"target", target},
          {"record_contradictions", recordContradictions},
          {"nodes", nodes},
          {"worst", WorstJson(worst, figures.size())},
          {"limits_exceeded", exceeded},
          {"exit_status", verdict.exitStatus()},
          {"passed", verdict.passed()},
          {"verdict", VerdictJson(verdict)}};
}

}  // namespace korvalin::fidelity
