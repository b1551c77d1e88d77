// The set's folder on POSIX systems: a descriptor of the folder and openat(2).
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tables/ScatterTableSet.h"
#include "tables/TableFileName.h"
#include "tables/TableFolder.h"

namespace korvalin {
namespace {

// A descriptor that names the folder without reading it, where the system has
// one (Linux O_PATH, POSIX O_SEARCH): searching the folder is all a file's
// path beneath it ever needed, so a folder that may not be listed still loads.
#if defined(O_PATH)
constexpr int FolderOpenFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#elif defined(O_SEARCH)
constexpr int FolderOpenFlags = O_SEARCH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int FolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// Reads the first 125,000 bytes of an open file into the table, across short
// and interrupted reads; false at an error or an end of file before them.
bool ReadWholeTable(int descriptor, ScatterTable& table) {
  auto* bytes = reinterpret_cast<unsigned char*>(&table);
  std::size_t done = 0;
  while (done < TableFileBytes) {
    const ssize_t got = ::read(descriptor, bytes + done, TableFileBytes - done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

bool OpenTableFolder(const char* path, TableFolder& folder) {
  int descriptor = -1;
  do descriptor = ::open(path, FolderOpenFlags);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  folder.handle = descriptor;
  return true;
}

bool ReadScatterTableInFolder(const TableFolder& folder, const char* /*directory*/,
                              int tableNumber, ScatterTable& table) {
  char name[NamePartBytes];
  if (!FormatTableFileName(tableNumber, name)) return false;
  int descriptor = -1;
  do descriptor = ::openat(static_cast<int>(folder.handle), name, O_RDONLY | O_CLOEXEC);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  const bool complete = ReadWholeTable(descriptor, table);
  ::close(descriptor);
  return complete && IsUsableScatterTable(table);
}

void CloseTableFolder(const TableFolder& folder) { ::close(static_cast<int>(folder.handle)); }

}  // namespace korvalin
