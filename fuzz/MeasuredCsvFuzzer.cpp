// libFuzzer target: the measured scan reader (`--csv` of `tables make --model
// measured`, `fit` and `tables show --compare`). The first byte chooses the
// options: bit 0 gives the frame (bit 1: surface, else ray) instead of taking
// it from the header, bit 2 keeps missing grid points, bit 3 reads the angles
// in radians, bits 4 to 7 the snapping tolerance in hundredths of a degree.
// The rest is the file. Any input gets grids or problems, never a crash; every
// grid read is whole: its axes increasing within their ranges, a finite value
// not below 0 for each of its points, and each point marked present or not.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ReadingChecks.h"
#include "korvalin/tables/data/MeasuredCsv.h"

using namespace korvalin;
using korvalin::fuzzing::Require;

namespace {

// True when the values increase strictly and lie within [low, high].
bool IncreasingWithin(const std::vector<double>& values, double low, double high) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (!(values[i] >= low && values[i] <= high) || (i > 0 && !(values[i] > values[i - 1])))
      return false;
  return !values.empty();
}

tables::MeasuredCsvOptions OptionsOf(std::uint8_t byte) {
  tables::MeasuredCsvOptions options;
  if (byte & 1) options.frame = byte & 2 ? tables::DataFrame::Surface : tables::DataFrame::Ray;
  options.missing = byte & 4 ? tables::MissingCells::Keep : tables::MissingCells::Refuse;
  options.angles = byte & 8 ? tables::AngleUnit::Radians : tables::AngleUnit::Degrees;
  options.snap = 0.01 * (byte >> 4);
  return options;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const tables::MeasuredCsvOptions options = OptionsOf(data[0]);
  std::istringstream input(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  const tables::MeasuredCsvReading reading =
      tables::ParseMeasuredCsv(input, fuzzing::FuzzFileName, options);
  fuzzing::CheckProblems(reading.errors);
  if (!reading.errors.empty()) {
    Require(reading.incidences.empty());
    return 0;
  }
  Require(!reading.incidences.empty() && reading.present.size() == reading.incidences.size());
  if (options.frame) Require(reading.frame == *options.frame);
  for (std::size_t i = 0; i < reading.incidences.size(); ++i) {
    const tables::MeasuredGrid& grid = reading.incidences[i].grid;
    Require(IncreasingWithin(grid.polars, 0.0, 180.0));
    Require(IncreasingWithin(grid.azimuths, 0.0, 360.0) && grid.azimuths.back() < 360.0);
    Require(grid.values.size() == grid.polars.size() * grid.azimuths.size());
    Require(reading.present[i].size() == grid.values.size());
    for (std::size_t cell = 0; cell < grid.values.size(); ++cell) {
      Require(std::isfinite(grid.values[cell]) && grid.values[cell] >= 0.0);
      Require(reading.present[i][cell] || options.missing == tables::MissingCells::Keep);
    }
  }
  return 0;
}
