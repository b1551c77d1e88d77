// The set's folder on POSIX systems: a descriptor of the folder and openat(2).
#include <fcntl.h>
#include <sys/stat.h>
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

// A table file is opened without waiting for a writer (O_NONBLOCK: a FIFO's
// open would otherwise wait for one, a device's may wait too), and read only
// when it is a regular file: a FIFO, device or socket is refused before any
// read could wait on it. On a regular file O_NONBLOCK changes nothing.
constexpr int TableOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// Whether the open file is a regular file, the only kind a table is read from.
bool IsRegularFile(int descriptor) {
  struct stat status;
  return ::fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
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
  do descriptor = ::openat(static_cast<int>(folder.handle), name, TableOpenFlags);
  while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return false;
  const bool complete = IsRegularFile(descriptor) && ReadWholeTable(descriptor, table);
  ::close(descriptor);
  return complete && IsUsableScatterTable(table);
}

void CloseTableFolder(const TableFolder& folder) { ::close(static_cast<int>(folder.handle)); }

}  // namespace korvalin
