// Table file names: the host's directory text, the fixed sub-folder and prefix,
// a three-digit TableNumber and ".bin".
#pragma once

#include <cstddef>

#include "base/ScatterConstants.h"

namespace korvalin {

// Copies the NUL-terminated directory text from bytes 2000 to 2399 of the data
// array. False when it has no NUL there or is longer than 373 characters, so
// that every path built from it fits its buffer.
bool ReadTableDirectory(const double* data, char (&directory)[TableDirectoryBytes]);

// Joins directory, prefix, number and ".bin". False if the path would not fit.
bool FormatTablePath(const char* directory, int tableNumber, char (&path)[PathBufferBytes]);

}  // namespace korvalin
