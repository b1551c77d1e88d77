// `korvalin fit`: a model fitted to a measured scan or to datasheet profiles,
// reported with its uncertainties, pictured by its residuals, and written as
// the file `tables make --from-fit` reads.
#pragma once

#include "common/CommandLineApp.h"

// Registers the subcommand; its exit status is left in `status`: 0 for a fit
// that stands, 1 for data that cannot be read or a fit that does not stand.
void AddFitCommand(CLI::App& app, int& status);
