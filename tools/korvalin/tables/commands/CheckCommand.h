// `korvalin tables check DIR`: validates a set as the library's load does and beyond it.
#pragma once

#include "common/CommandLineApp.h"

namespace korvalin::tables {

// Registers `check` under `tables`; its exit status (1 on any error, 0 with
// warnings only) is left in `status`.
void AddCheckCommand(CLI::App& tables, int& status);

}  // namespace korvalin::tables
