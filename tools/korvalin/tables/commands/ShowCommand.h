// `korvalin tables show DIR [--node N] [--png FILE]`: figures of each table and
// a picture of one table or of the whole set.
#pragma once

#include "common/CommandLineApp.h"

namespace korvalin::tables {

// Registers `show` under `tables`; its exit status is left in `status`.
void AddShowCommand(CLI::App& tables, int& status);

}  // namespace korvalin::tables
