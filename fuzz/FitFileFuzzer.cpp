// libFuzzer target: the reader of the fitted model file (`tables make --model
// fitted --from-fit`). The input is the file. Any input gets a model or
// problems, never a crash; a model read has the parameters its name lists, in
// order, each within its range, and the text `fit --out` writes of it reads
// back as the same model, bit for bit.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "ReadingChecks.h"
#include "korvalin/tables/data/FitFile.h"

using namespace korvalin;
using korvalin::fuzzing::Require;

namespace {

bool SameModel(const tables::FittedModel& a, const tables::FittedModel& b) {
  return a.model == b.model && a.parameters == b.parameters && a.floor == b.floor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::istringstream input(std::string(reinterpret_cast<const char*>(data), size));
  const tables::FitFileReading reading = tables::ParseFitFile(input, fuzzing::FuzzFileName);
  fuzzing::CheckProblems(reading.errors);
  if (!reading.errors.empty()) return 0;
  const tables::FittedModel& fitted = reading.fitted;
  const auto keys = tables::FitFileKeysOf(fitted.model);
  Require(!keys.empty() && keys.size() == fitted.parameters.size());
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const auto& [key, value] = fitted.parameters[k];
    Require(key == keys[k] && std::isfinite(value));
    Require(key == "g" ? value >= 0.0 : value > 0.0);
  }
  Require(std::isfinite(fitted.floor) && fitted.floor >= 0.0);
  std::istringstream written(tables::FitFileText(fitted, {"written back"}));
  const tables::FitFileReading again = tables::ParseFitFile(written, fuzzing::FuzzFileName);
  Require(again.errors.empty() && SameModel(again.fitted, fitted));
  return 0;
}
