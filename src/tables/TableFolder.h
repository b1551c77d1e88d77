// The set's folder, held open while its 35 files are read, so that every file
// comes from the folder that stood at the set's name when the load began: a
// set swapped in or renamed meanwhile cannot mix two sets, and a folder gone
// before a file is read fails that read, so the load fails whole.
//
// On POSIX systems each file is opened by its name relative to the folder's
// descriptor (openat). On Windows the folder is held without sharing its
// deletion, so that nothing can rename or remove it until the load closes it,
// and each file is opened by its whole path, which therefore names a file of
// that folder; there the hold never decides whether a set loads: a folder it
// cannot hold is loaded without it, by the files' paths alone.
#pragma once

#include <cstdint>

#include "base/ScatterConstants.h"
#include "tables/ScatterTable.h"

namespace korvalin {

struct TableFolder {
  std::intptr_t handle;  // a descriptor or a HANDLE
};

// Opens the folder PATH for the load. False if there is no such folder or it
// cannot be opened (on Windows false only while another program renames or
// removes the folder: a folder that cannot be held otherwise is read by its
// files' paths alone).
bool OpenTableFolder(const char* path, TableFolder& folder);

// Reads the file of table N in the open folder, the set's folder under the
// directory text DIRECTORY, whole and checks it can be sampled, as
// ReadScatterTable does a file named by its path. On POSIX systems a table
// that is not a regular file (a FIFO, a device, a socket, a folder) is refused
// without waiting on it.
bool ReadScatterTableInFolder(const TableFolder& folder, const char* directory, int tableNumber,
                              ScatterTable& table);

// Closes a folder OpenTableFolder opened.
void CloseTableFolder(const TableFolder& folder);

}  // namespace korvalin
