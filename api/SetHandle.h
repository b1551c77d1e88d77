// What a korvalin_set handle holds: the set read once, as one snapshot, by
// the tools' own reader, with the record beside it read at the same time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "korvalin/cli/JsonOutput.h"
#include "tables/ScatterTable.h"

struct korvalin_set {
  std::uint64_t mark;              // OpenSetMark while the handle is open
  std::string folder;              // as the caller gave it, its trailing separators removed
  std::vector<korvalin::ScatterTable> tables;  // 35, in TableRow order
  korvalin::cli::Json record;      // as `tables show --json` gives it
};

namespace korvalin::api {

// Marks an open handle; a closed one is overwritten before it is freed.
constexpr std::uint64_t OpenSetMark = 0x6b6f7276616c696eu;

// The set behind a handle, or a refusal naming a NULL or closed handle.
const korvalin_set& OpenSet(const korvalin_set* set);

// The TableRow of a table number of the grid, or a refusal naming it.
int RowOfTableNumber(int tableNumber);

}  // namespace korvalin::api
