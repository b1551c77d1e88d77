// `korvalin tables fidelity DIR --model NAME [model options]`: how far the
// light the library draws from a set lies from the target it was made for.
#pragma once

#include "common/CommandLineApp.h"

namespace korvalin::fidelity {

// Registers `fidelity` under `tables`; its exit status is left in `status`:
// 0 when every limit given holds, 2 when one does not, 1 for input that
// cannot be used (nothing is written then).
void AddFidelityCommand(CLI::App& tables, int& status);

}  // namespace korvalin::fidelity
