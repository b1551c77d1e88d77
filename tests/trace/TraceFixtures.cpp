#include "TraceFixtures.h"

#include <cmath>

#include "support/LibraryInstance.h"
#include "common/TableSetFiles.h"

namespace korvalin::trace::testing {

ScatterTable TopHatTable(double halfAngle, double azimuthPower) {
  ScatterTable table{};
  const double oneLessCos = 1.0 - std::cos(halfAngle * Deg);
  for (int j = 0; j < PolarQuantileCount; ++j)
    table.PolarQuantiles[j] = std::acos(1.0 - j / 100.0 * oneLessCos) * InverseDeg;
  table.SpareValue = 1.0;
  for (int i = 0; i < AzimuthRowCount; ++i) {
    const double power = azimuthPower + i / 100.0;
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      table.AzimuthQuantiles[i][c] = static_cast<float>(360.0 * std::pow(c / 360.0, power));
  }
  return table;
}

std::vector<ScatterTable> KnownModelSet(double scale) {
  std::vector<ScatterTable> tables = MakeEmptyTableSet();
  for (int k = 0; k < TableCount; ++k) tables[k] = TopHatTable(scale * (6.0 + k / 4.0), 1.0 + k / 50.0);
  return tables;
}

const char* ModulePath() { return korvalin::testing::BuiltModulePath(); }
const char* CaptionOnlyModulePath() { return CAPTION_ONLY_MODULE_PATH; }

}  // namespace korvalin::trace::testing
