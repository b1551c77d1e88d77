// `korvalin tables make --model MODEL [options] --out DIR`: writes the 35
// table files of a model or data source of the registry.
#pragma once

#include <CLI/CLI.hpp>

namespace korvalin::tables {

// Registers `make` under `tables`; its exit status is left in `status`.
void AddMakeCommand(CLI::App& tables, int& status);

}  // namespace korvalin::tables
