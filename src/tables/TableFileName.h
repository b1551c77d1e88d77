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

// The same path in two parts, which the separator joins: the set's folder,
// the directory text and the sub-folder; and the file's name in it, the prefix,
// number and ".bin". False if a part would not fit.
bool FormatTableFolderPath(const char* directory, char (&folder)[PathBufferBytes]);
bool FormatTableFileName(int tableNumber, char (&name)[NamePartBytes]);

}  // namespace korvalin
