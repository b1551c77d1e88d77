// Opening a set, and what a set answers of itself: its nodes, their tables,
// its record and the transmittances the record keeps.
#include "SetHandle.h"

#include <cstring>
#include <limits>
#include <memory>

#include "ApiCall.h"
#include "KorvalinVersion.h"
#include "common/SetFolderArgument.h"
#include "common/TableSetRead.h"
#include "korvalin/tables/commands/SetRecordPrinting.h"

namespace korvalin::api {

// Every entry point that takes a handle goes through this check. NULL, and any handle whose mark
// is not OpenSetMark, are refused as argument errors.
const korvalin_set& OpenSet(const korvalin_set* set) {
  if (set == nullptr) RefuseArgument("the set handle is NULL");
  if (set->mark != OpenSetMark) RefuseArgument("the set handle is not an open set");
  return *set;
}

int RowOfTableNumber(int tableNumber) {
  // The hundreds give the polar node and the last two digits the azimuth node, both counted from
  // 1. For example, 304 is polar node 3, azimuth node 4. Numbers out of range are refused before
  // TableRowOfNumber sees them.
  const int a = tableNumber / 100;
  const int b = tableNumber % 100;
  if (a < 1 || a > PolarNodeCount || b < 1 || b > AzimuthNodeCount)
    RefuseArgument("table " + std::to_string(tableNumber) +
                   ": not a table number (101 to 107, 201 to 207, ... 507)");
  return TableRowOfNumber(tableNumber);
}

namespace {

// The record's "transmittance NNN" fact of a table number, or NaN.
double RecordedTransmittance(const cli::Json& record, int tableNumber) {
  // For example, "transmittance 203".
  const std::string key = "transmittance " + std::to_string(tableNumber);
  for (const cli::Json& entry : record["entries"])
    if (entry["key"] == key) {
      const std::string text = entry["value"].get<std::string>();
      char* end = nullptr;
      const double value = std::strtod(text.c_str(), &end);
      // The whole value must read as a number. An empty value, or one with trailing text such as
      // "0.5x", is skipped and the search goes on.
      if (end != text.c_str() && *end == '\0') return value;
    }
  // NaN when no entry with this key holds a number.
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace
}  // namespace korvalin::api

using namespace korvalin;
using namespace korvalin::api;

extern "C" {

int korvalin_api_version(void) { return KORVALIN_API_VERSION; }

const char* korvalin_version(void) { return ProjectVersion; }

const char* korvalin_last_error(void) { return LastErrorText(); }

void korvalin_string_free(char* text) { std::free(text); }

korvalin_status korvalin_set_open(const char* folder, korvalin_set** set) {
  // Cleared before any check, so a failed open leaves *set NULL.
  if (set != nullptr) *set = nullptr;
  return Guarded([&] {
    Required(set, "set");
    const std::string directory = ValueOrRefuse(SetFolderArgument(RequiredText(folder, "folder")));
    // Held in a unique_ptr, so an error thrown while reading frees the half-filled set.
    auto opened = std::make_unique<korvalin_set>();
    LoadableTableSet read = ValueOrRefuse(ReadLoadableTableSet(directory));
    opened->tables = std::move(read.tables);
    opened->record = tables::SetRecordJson(directory, read.record);
    opened->folder = directory;
    // The mark is set last, and the handle is released to the caller only after it.
    opened->mark = OpenSetMark;
    *set = opened.release();
  });
}

void korvalin_set_close(korvalin_set* set) {
  // A NULL handle, or one without the mark, is ignored. The mark is cleared before the delete.
  if (set == nullptr || set->mark != OpenSetMark) return;
  set->mark = 0;
  delete set;
}

korvalin_status korvalin_set_folder(const korvalin_set* set, char** folder) {
  return Guarded([&] { *Required(folder, "folder") = CopyForCaller(OpenSet(set).folder); });
}

korvalin_status korvalin_set_nodes(const korvalin_set* set, int* table_numbers, double* theta_in,
                                   double* phi_in) {
  return Guarded([&] {
    // Only checks the handle. Each of the three arrays may be NULL; otherwise each must hold
    // TableCount values.
    OpenSet(set);
    for (int row = 0; row < TableCount; ++row) {
      const int number = TableNumberOfRow(row);
      if (table_numbers) table_numbers[row] = number;
      // Table 304 gives theta_in = 2 * PolarNodeSpacing and phi_in = 3 * AzimuthNodeSpacing.
      if (theta_in) theta_in[row] = PolarNodeSpacing * (number / 100 - 1);
      if (phi_in) phi_in[row] = AzimuthNodeSpacing * (number % 100 - 1);
    }
  });
}

korvalin_status korvalin_set_polar_quantiles(const korvalin_set* set, int table_number,
                                             double* quantiles) {
  return Guarded([&] {
    // The table number is checked before it is used to index the tables.
    const ScatterTable& table = OpenSet(set).tables[RowOfTableNumber(table_number)];
    // Copies the whole fixed-size array, so the buffer must hold as many doubles as the table has
    // polar quantiles.
    std::memcpy(Required(quantiles, "quantiles"), table.PolarQuantiles,
                sizeof table.PolarQuantiles);
  });
}

korvalin_status korvalin_set_azimuth_quantiles(const korvalin_set* set, int table_number,
                                               float* quantiles) {
  return Guarded([&] {
    const ScatterTable& table = OpenSet(set).tables[RowOfTableNumber(table_number)];
    // The same as for the polar quantiles, but with floats.
    std::memcpy(Required(quantiles, "quantiles"), table.AzimuthQuantiles,
                sizeof table.AzimuthQuantiles);
  });
}

korvalin_status korvalin_set_record(const korvalin_set* set, char** json) {
  return Guarded([&] { *Required(json, "json") = CopyForCaller(cli::JsonText(OpenSet(set).record)); });
}

korvalin_status korvalin_set_transmittance(const korvalin_set* set, double* transmittance) {
  return Guarded([&] {
    const korvalin_set& open = OpenSet(set);
    Required(transmittance, "transmittance");
    // The buffer must hold TableCount doubles, in row order. NaN marks a table whose transmittance
    // the record does not hold as a number.
    for (int row = 0; row < TableCount; ++row)
      transmittance[row] = RecordedTransmittance(open.record, TableNumberOfRow(row));
  });
}

}  // extern "C"
