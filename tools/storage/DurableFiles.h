// The file system operations that kept files and table sets are written with,
// one source file per platform. Each either does all it says or reports why
// not, in a message that names the path and gives the system's reason (no
// space, no permission, a name too long, something in the way, in use). What
// they write is on the disk when they return, so a power cut afterwards
// loses nothing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ToolResult.h"

namespace korvalin {

// Creates the file PATH, where nothing may be yet, writes BYTES into it and
// flushes them to the disk before closing it. A file it created and could not
// finish is removed again.
ToolStatus WriteNewFileDurably(const std::string& path, std::string_view bytes);

// Creates the file NEWPATH, where nothing may be yet, writes BYTES into it,
// flushes them to the disk and gives it the name PATH in one step that
// replaces any file of that name. While it does, NEWPATH is held so that
// RemoveAbandonedFile in another program leaves it alone. A file it created
// and could not finish is removed again.
ToolStatus WriteNewFileThenRename(const std::string& newPath, const std::string& path,
                                  std::string_view bytes);

// Removes the file PATH that a write killed before it finished left behind;
// nothing if a program is still writing it (WriteNewFileThenRename holds it)
// or it cannot be removed. Whether it was removed.
bool RemoveAbandonedFile(const std::string& path);

// Creates the folder PATH, where nothing may be yet.
ToolStatus CreateNewFolder(const std::string& path);

// Flushes the names a folder holds to the disk (POSIX fsync of the folder).
// Nothing to do on Windows, where the file system journals its folders.
ToolStatus FlushFolder(const std::string& path);

// Gives the file FROM the name TO in one step, replacing a file of that name.
ToolStatus RenameFileReplacing(const std::string& from, const std::string& to);

// Gives the folder FROM the name TO, where nothing may be yet. On Windows,
// while another program holds FROM or a file in it (a host loading the set
// holds its folder), tried again for a few seconds before it gives up.
ToolStatus RenameFolder(const std::string& from, const std::string& to);

// Whether two folders swapped names in one step, or the system cannot do that.
enum class Exchange { Done, NotSupported };

// Swaps the names of the folders A and B in one step where the system can
// (Linux 3.15 and later, on most file systems); never on Windows.
ToolResult<Exchange> ExchangeFolders(const std::string& a, const std::string& b);

// Removes a file or a folder with everything in it; nothing to do if there is
// none. What is read-only (a set a user protected) is made writable first
// where the user may do that.
ToolStatus RemoveTree(const std::string& path);

// Makes a write beyond the process's file-size limit (POSIX `ulimit -f`) fail
// with an error that says so, like any other failed write, instead of ending
// the program with the signal SIGXFSZ. Called once, when a program starts.
void FailWritesBeyondFileSizeLimit();

// The right to replace the table set of one folder, held while it lives: a
// second program asking for it is refused at once. Released when the program
// ends, however it ends.
class FolderLock {
 public:
  FolderLock(FolderLock&& other) noexcept;
  FolderLock& operator=(FolderLock&&) = delete;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;
  ~FolderLock();

  // The lock on FOLDER, or a message saying who holds it or why it cannot be had.
  // On Windows the lock is the file LOCKNAME in the folder, deleted when it is
  // released; elsewhere it is a lock on the folder itself and LOCKNAME is unused.
  static ToolResult<FolderLock> Take(const std::string& folder, const std::string& lockName);

 private:
  explicit FolderLock(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;  // a file descriptor or a HANDLE; NoHandle once moved from
  static constexpr std::intptr_t NoHandle = -1;
};

}  // namespace korvalin
