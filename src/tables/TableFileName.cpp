/*
 * Builds table paths from the host's directory text. The text is copied out of the data array and
 * bounded; snprintf then joins it with the fixed parts. Each builder reports failure instead of
 * handing back a truncated path.
 */
#include "tables/TableFileName.h"

#include <cstdio>
#include <cstring>

#include "base/Platform.h"

namespace korvalin {

bool ReadTableDirectory(const double* data, char (&directory)[TableDirectoryBytes]) {
  std::memcpy(directory, reinterpret_cast<const char*>(data) + TableDirectoryOffset,
              TableDirectoryBytes);
  const void* end = std::memchr(directory, '\0', TableDirectoryBytes);
  if (end == nullptr) return false;
  // The NUL's offset is the text's length, so a text of exactly MaxDirectoryLength characters is
  // still accepted.
  return static_cast<std::size_t>(static_cast<const char*>(end) - directory) <= MaxDirectoryLength;
}

bool FormatTablePath(const char* directory, int tableNumber, char (&path)[PathBufferBytes]) {
  char namePart[NamePartBytes];
  const int nameLength =
      std::snprintf(namePart, sizeof namePart, "%s%3d.bin", TableNamePrefix, tableNumber);
  // snprintf returns the length it would have written, so a value at or above the buffer size
  // means the name was cut short.
  if (nameLength < 0 || static_cast<std::size_t>(nameLength) >= sizeof namePart) return false;
  const int pathLength = std::snprintf(path, sizeof path, "%s%s", directory, namePart);
  return pathLength >= 0 && static_cast<std::size_t>(pathLength) < sizeof path;
}

bool FormatTableFolderPath(const char* directory, char (&folder)[PathBufferBytes]) {
  const int length = std::snprintf(folder, sizeof folder, "%s%s", directory, TableFolderPart);
  return length >= 0 && static_cast<std::size_t>(length) < sizeof folder;
}

bool FormatTableFileName(int tableNumber, char (&name)[NamePartBytes]) {
  const int length =
      std::snprintf(name, sizeof name, "%s%3d.bin", TableFilePrefix, tableNumber);
  return length >= 0 && static_cast<std::size_t>(length) < sizeof name;
}

}  // namespace korvalin
