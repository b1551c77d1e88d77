// `korvalin export klems`: a table set, or a model as for `tables make`, as a
// Klems Full XML BSDF file.
#pragma once

#include "common/CommandLineApp.h"

void AddExportCommand(CLI::App& app, int& status);
