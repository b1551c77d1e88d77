// The static store of all 35 tables, loaded once from the directory the host
// names and read-only afterwards.
#pragma once

#include "tables/ScatterTable.h"

namespace korvalin {

// Reads one table file whole and checks it can be sampled. False if the file
// cannot be opened, holds fewer than 125,000 bytes, or is not usable.
bool ReadScatterTable(const char* path, ScatterTable& table);

// Loads the set once, from this call's directory text, if it is not loaded yet.
// Runs under a lock; the loaded flag is published only when all 35 tables are
// in place. False if the set is still unloaded: a later call tries again.
bool LoadScatterTables(const double* data);

// The table at TableRow k and its CapSineOf, computed once at the load. Only
// valid once LoadScatterTables has succeeded.
const ScatterTable& ScatterTableAtRow(int row);
double CapSineAtRow(int row);

}  // namespace korvalin
