/*
 * Builds table sets with known angles for the tests and writes them through the storage writer.
 * Fixed-angle tables make each row recognisable by its polar angle, and varied tables give
 * distinct quantiles per row.
 */
#include "support/TestTableSets.h"

#include <cmath>
#include <stdexcept>

#include "storage/TableSetFiles.h"

namespace korvalin::testing {

ScatterTable FixedAngleTable(double polarDegrees, double azimuthDegrees) {
  ScatterTable table{};
  // Index 0 stays at the value-initialised 0.
  for (int j = 1; j < PolarQuantileCount; ++j) table.PolarQuantiles[j] = polarDegrees;
  table.SpareValue = 1.0;
  for (auto& row : table.AzimuthQuantiles) {
    for (int c = 0; c < AzimuthQuantileCount; ++c)
      row[c] = static_cast<float>(azimuthDegrees < 0.0 ? c : azimuthDegrees);
  }
  return table;
}

// Row 3, for example, gives 7 degrees.
double DistinctPolarAngle(int row) { return 1.0 + 2.0 * row; }

std::vector<ScatterTable> DistinctTableSet() {
  std::vector<ScatterTable> tables = MakeEmptyTableSet();
  for (int row = 0; row < TableCount; ++row) tables[row] = FixedAngleTable(DistinctPolarAngle(row));
  return tables;
}

std::vector<ScatterTable> UniformTableSet(const ScatterTable& table) {
  return std::vector<ScatterTable>(TableCount, table);
}

std::vector<ScatterTable> VariedTableSet() {
  std::vector<ScatterTable> tables(TableCount);
  for (int row = 0; row < TableCount; ++row) {
    ScatterTable& table = tables[row];
    // Row 34 gives 10 + 68 = 78 degrees.
    const double spread = 10.0 + 2.0 * row;  // up to 78 degrees
    for (int j = 0; j < PolarQuantileCount; ++j)
      table.PolarQuantiles[j] = spread * std::pow(j / 100.0, 0.7);
    for (int i = 0; i < AzimuthRowCount; ++i) {
      for (int c = 0; c < AzimuthQuantileCount; ++c)
        table.AzimuthQuantiles[i][c] =
            static_cast<float>(c + 20.0 * std::sin(c * Deg * (1 + row % 3)) * (i + 1) / 86.0);
    }
  }
  return tables;
}

void WriteTableSet(const std::string& directory, const std::vector<ScatterTable>& tables) {
  // The throw carries the writer's own error message.
  if (const ToolStatus written = WriteScatterTableSet(directory, tables); !written)
    throw std::runtime_error(written.error());
}

}  // namespace korvalin::testing
