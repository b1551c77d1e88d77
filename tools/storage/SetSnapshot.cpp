#include "storage/SetSnapshot.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <thread>

#include "storage/SetFolderNames.h"
#include "storage/TableSetFiles.h"

namespace korvalin {
namespace {

// How often a read starts again when a make replaced the set while it was
// read, and how long it waits first: a make swaps a set in within
// milliseconds, so a read finds the new set in place long before the last try.
constexpr int MaxReadAttempts = 200;
constexpr auto PauseBeforeAnotherRead = std::chrono::milliseconds(2);

// Whether a make is between the two renames of a swap, or has just swapped:
// its folders of a set being written or moved aside stand beside QVX, or the
// set's folder that could not be opened a moment ago stands there again (the
// make finished its swap meanwhile).
bool MakeIsReplacingTheSet(const std::string& directory) {
  std::error_code error;
  return std::filesystem::is_directory(NewSetFolderPath(directory), error) ||
         std::filesystem::is_directory(OldSetFolderPath(directory), error) ||
         std::filesystem::is_directory(SetFolderPath(directory), error);
}

}  // namespace

ToolResult<SetSnapshot> ReadSetSnapshot(const std::string& directory) {
  if (ToolStatus text = CheckTableDirectoryText(directory); !text) return ToolError{text.error()};
  FolderReading reading;
  for (int attempt = 1; attempt <= MaxReadAttempts; ++attempt) {
    if (attempt > 1) std::this_thread::sleep_for(PauseBeforeAnotherRead);
    reading = ReadSetFolderOnce(directory);
    const bool lastAttempt = attempt == MaxReadAttempts;
    if (!reading.openError.empty()) {
      if (!lastAttempt && MakeIsReplacingTheSet(directory)) continue;
      return ToolError{reading.openError};
    }
    if (reading.stillInPlace) return std::move(reading.snapshot);
  }
  return ToolError{directory +
                   ": the set was replaced again and again while it was read, so no one set "
                   "could be read whole; try again once the set stays in place"};
}

ToolResult<SetSnapshot> ReadSetSnapshotAround(const std::string& directory,
                                              const std::function<void()>& load) {
  if (ToolStatus text = CheckTableDirectoryText(directory); !text) return ToolError{text.error()};
  FolderReading reading = ReadSetFolderOnce(directory, load);
  if (!reading.openError.empty()) return ToolError{reading.openError};
  if (!reading.stillInPlace)
    return ToolError{directory +
                     ": the set was replaced while the library loaded it, so which set it holds "
                     "is not known; try again once the set stays in place"};
  return std::move(reading.snapshot);
}

bool LibraryLoadsEntry(const TableEntry& entry) {
  return entry.kind == TableEntryKind::RegularFile && entry.read &&
         IsUsableScatterTable(entry.table);
}

std::string DescribeEntryKind(TableEntryKind kind) {
  switch (kind) {
    case TableEntryKind::Missing:
      return "nothing";
    case TableEntryKind::Unopenable:
      return "a file that cannot be opened";
    case TableEntryKind::RegularFile:
      return "a file";
    case TableEntryKind::Folder:
      return "a folder";
    case TableEntryKind::Fifo:
      return "a FIFO (named pipe)";
    case TableEntryKind::CharacterDevice:
      return "a character device";
    case TableEntryKind::BlockDevice:
      return "a block device";
    case TableEntryKind::Socket:
      return "a socket";
    case TableEntryKind::Other:
      break;
  }
  return "not a regular file";
}

}  // namespace korvalin
