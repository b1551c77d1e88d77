/*
 * Turns a fit outcome into the fitted-model file that tables reads. FittedModelOf maps the layout
 * and values to a tables::FittedModel, and FittedModelFileText adds a header comment, the
 * parameter lines and the warnings.
 */
#include "korvalin/fit/FittedModelFile.h"

#include <fmt/format.h>

#include "korvalin/fit/FitReport.h"
#include "korvalin/fit/FitShapes.h"

namespace korvalin::fit {

tables::FittedModel FittedModelOf(const FitOutcome& outcome) {
  const auto& layout = outcome.problem.layout;
  const auto& p = outcome.result.values;
  tables::FittedModel fitted{
      ShapeName(layout.shape), {}, layout.floor ? p[layout.FloorIndex()] : 0.0};
  const std::vector<std::string> keys = tables::FitFileKeysOf(fitted.model);
  // Only the shape's own parameters are keyed, in layout order. The peaks are dropped, and the
  // floor has its own field, which is 0 without a floor.
  for (int j = 0; j < layout.ShapeCount(); ++j) fitted.parameters.emplace_back(keys[j], p[j]);
  return fitted;
}

std::string FittedModelFileText(const FitData& data, const FitOutcome& outcome) {
  std::vector<std::string> comments = {fmt::format(
      "korvalin fit of {} to {}", ShapeName(outcome.problem.layout.shape), data.source)};
  for (const auto& line : ParameterLines(outcome)) comments.push_back(line);
  return tables::FitFileText(FittedModelOf(outcome), comments, outcome.warnings);
}

}  // namespace korvalin::fit
