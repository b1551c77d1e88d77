#include "support/TestTableSets.h"

#include <stdexcept>

#include "common/TableSetFiles.h"

namespace korvalin::testing {

ScatterTable FixedAngleTable(double polarDegrees, double azimuthDegrees) {
  ScatterTable table{};
  for (int j = 1; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = polarDegrees;
  table.SpareValue = 1.0;
  for (auto& row : table.AzimuthQuantiles) {
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      row[c] = static_cast<float>(azimuthDegrees < 0.0 ? c : azimuthDegrees);
  }
  return table;
}

double DistinctPolarAngle(int row) { return 1.0 + 2.0 * row; }

std::vector<ScatterTable> DistinctTableSet() {
  std::vector<ScatterTable> tables = MakeEmptyTableSet();
  for (int row = 0; row < TableCount; ++row) tables[row] = FixedAngleTable(DistinctPolarAngle(row));
  return tables;
}

std::vector<ScatterTable> UniformTableSet(const ScatterTable& table) {
  return std::vector<ScatterTable>(TableCount, table);
}

void WriteTableSet(const std::string& directory, const std::vector<ScatterTable>& tables) {
  if (auto failure = WriteScatterTableSet(directory, tables)) throw std::runtime_error(*failure);
}

}  // namespace korvalin::testing
