// A table set read as the library's load reads it: the set's folder DIR/QVX
// held open while its 35 table files and its record are read, each file
// opened through that folder, so that every byte comes from the one folder
// that stood at the set's name when the read began. A set swapped in
// meanwhile cannot mix two sets. Every tool that reads a set reads it here.
//
// Each entry says what stood at a table's name (a file, a folder, a FIFO,
// a device, a socket, a symbolic link and what it leads to), and holds the
// first 125,000 bytes of a file. Like the library, nothing that is not a
// regular file is read, nor waited on.
//
// A read that finds a file gone, while the folder it holds is no longer the
// one at the set's name (a make swapped a new set in and removed the old
// one), starts again, so that it shows the set then in place, whole.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/ToolResult.h"
#include "storage/SetRecordFile.h"
#include "tables/ScatterTable.h"

namespace korvalin {

// What stands at a table file's name, its symbolic links followed as the library's open follows them.
enum class TableEntryKind {
  Missing,          // nothing, or a link to nothing
  Unopenable,       // present, but cannot be opened (permissions, ...)
  RegularFile,
  Folder,
  Fifo,
  CharacterDevice,  // such as /dev/zero
  BlockDevice,
  Socket,
  Other,
};

// One table file as read.
struct TableEntry {
  int tableNumber = 0;
  std::string path;            // DIR/QVX/Korvalin_48207NNN.bin, as the library builds it
  TableEntryKind kind = TableEntryKind::Missing;
  std::string linkTarget;      // where the symbolic link at the name points; empty if none
  std::string error;           // why it could not be opened or read; empty if it was
  std::uintmax_t bytes = 0;    // a regular file's size
  bool read = false;           // the first 125,000 bytes are in `table`
  ScatterTable table{};        // zero-filled unless read
};

// A set as read in one snapshot.
struct SetSnapshot {
  std::string directory;
  std::vector<TableEntry> entries;  // the 35 tables, in TableRow order
  SetRecordFile record;
};

// Reads the set under DIRECTORY, the folder that holds QVX, again while a make
// replaces it meanwhile, until one read holds the folder still in place. A
// message if the directory text is longer than the library takes, its QVX
// folder cannot be opened, or the set was replaced during every read.
ToolResult<SetSnapshot> ReadSetSnapshot(const std::string& directory);

// Reads the set once and, while its folder is still held, runs LOAD (a
// library's first call, which loads the set from the same name). The set, or
// a message when the folder was no longer at the set's name after LOAD: a make
// replaced the set meanwhile, and LOAD may have read the new one. (A make never
// puts a replaced folder back, so a folder held and still in place was in
// place throughout.)
ToolResult<SetSnapshot> ReadSetSnapshotAround(const std::string& directory,
                                              const std::function<void()>& load);

// Whether the library's load accepts this entry: a regular file of at least
// 125,000 bytes whose first 125,000 make a usable table.
bool LibraryLoadsEntry(const TableEntry& entry);

// "a FIFO", "a character device", ...: the kind of entry in a sentence.
std::string DescribeEntryKind(TableEntryKind kind);

// The platform's part: one read of the folder DIR/QVX, held open by the
// library's own folder handle; then WHILE_HELD, if given; then whether the
// folder at that name is still the one held.
struct FolderReading {
  std::string openError;   // why the folder could not be opened; empty if it was
  SetSnapshot snapshot;
  bool stillInPlace = true;
};
FolderReading ReadSetFolderOnce(const std::string& directory,
                                const std::function<void()>& whileHeld = {});

}  // namespace korvalin
