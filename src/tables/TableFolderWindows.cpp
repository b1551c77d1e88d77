// The set's folder on Windows: a handle that shares reading and writing but
// not deletion, so that no program can rename or remove the folder while the
// load holds it (a rename asks for the right to delete), and each file opened
// by its whole path, which therefore names a file of this folder.
#include <windows.h>

#include "tables/ScatterTableSet.h"
#include "tables/TableFileName.h"
#include "tables/TableFolder.h"

namespace korvalin {

bool OpenTableFolder(const char* path, TableFolder& folder) {
  // FILE_FLAG_BACKUP_SEMANTICS opens a folder; listing is the access whose
  // sharing a rename of the folder must respect.
  const HANDLE handle =
      CreateFileA(path, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  folder.handle = reinterpret_cast<std::intptr_t>(handle);
  return true;
}

bool ReadScatterTableInFolder(const TableFolder& /*folder*/, const char* directory,
                              int tableNumber, ScatterTable& table) {
  char path[PathBufferBytes];
  return FormatTablePath(directory, tableNumber, path) && ReadScatterTable(path, table);
}

void CloseTableFolder(const TableFolder& folder) {
  CloseHandle(reinterpret_cast<HANDLE>(folder.handle));
}

}  // namespace korvalin
