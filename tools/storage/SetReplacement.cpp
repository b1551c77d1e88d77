#include "storage/SetReplacement.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "storage/DurableFiles.h"
#include "storage/SetFolderNames.h"
#include "storage/SetFolderState.h"
#include "storage/SetLeftovers.h"
#include "storage/SetRecordFile.h"
#include "storage/PathText.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// DIRECTORY is a symbolic link to nothing: the message that says where it points.
ToolError DanglingLink(const std::string& directory) {
  std::error_code error;
  const fs::path target = fs::read_symlink(directory, error);
  return ToolError{directory + ": a symbolic link to " + PathText(target) +
                   ", which does not exist: make that folder first, or give the folder itself"};
}

// The folder DIRECTORY, made if it is missing; a message if a file or a link
// to nothing is in its way, or it cannot be made.
ToolStatus PrepareDirectory(const std::string& directory, FileSteps& steps) {
  std::error_code error;
  const fs::file_status status = fs::status(directory, error);
  if (fs::is_directory(status)) return Done{};
  if (fs::exists(status))
    return ToolError{directory +
                     ": a file is in the way: the table set needs a folder of that name"};
  if (fs::is_symlink(fs::symlink_status(directory, error))) return DanglingLink(directory);
  return steps.Run("create the folder", directory, [&]() -> ToolStatus {
    fs::create_directories(directory, error);
    if (error) return ToolError{directory + ": cannot create the folder: " + error.message()};
    return Done{};
  });
}

// Whether what stands at DIR/QVX may be replaced, or why not.
ToolStatus MayReplace(const std::string& directory, const SetFolderState& state, bool replace) {
  const std::string folder = SetFolderPath(directory);
  switch (state.kind) {
    case SetFolderKind::Absent:
    case SetFolderKind::Empty:
      return Done{};
    case SetFolderKind::FileInTheWay:
      return ToolError{folder +
                       ": a file is in the way: the table set needs a folder of that name"};
    case SetFolderKind::Link:
      return ToolError{folder +
                       ": a symbolic link is in the way: make writes a folder of its own there; "
                       "give the folder the link points to instead"};
    case SetFolderKind::OtherFiles:
      return ToolError{fmt::format(
          "{}: holds files that are no part of a table set ({}{}): make replaces "
          "only a folder of table files; move them elsewhere first",
          folder, fmt::join(state.otherNames, ", "), state.moreOtherNames ? ", ..." : "")};
    case SetFolderKind::Set:
      if (replace) return Done{};
      return ToolError{
          fmt::format("{} already holds a table set: {}: {}. Nothing was written; give "
                      "--replace to replace that set",
                      directory, folder, SetSummary(ReadSetRecord(directory)))};
  }
  return Done{};
}

// The bytes of a table's file: the table itself, in the file's layout.
std::string_view TableFileBytesOf(const ScatterTable& table) {
  return std::string_view(reinterpret_cast<const char*>(&table), TableFileBytes);
}

// Writes the tables and the record into the new set folder FOLDER, each file
// flushed, then the folder.
ToolStatus WriteNewSet(const std::string& folder, const std::vector<ScatterTable>& tables,
                       const std::string& recordText, FileSteps& steps) {
  if (auto created =
          steps.Run("create the folder", folder, [&] { return CreateNewFolder(folder); });
      !created)
    return created;
  for (int row = 0; row < TableCount; ++row) {
    const std::string path = PathInFolder(folder, TableFileName(TableNumberOfRow(row)));
    if (auto written =
            steps.Run("write", path,
                      [&] { return WriteNewFileDurably(path, TableFileBytesOf(tables[row])); });
        !written)
      return written;
  }
  const std::string record = PathInFolder(folder, RecordFileName);
  if (auto written =
          steps.Run("write", record, [&] { return WriteNewFileDurably(record, recordText); });
      !written)
    return written;
  return steps.Run("flush the folder", folder, [&] { return FlushFolder(folder); });
}

// The folder that holds the old set once the new one is in place (empty if
// there was none), or why the old set stays where it was.
using Swap = ToolResult<std::string>;

// Swaps FRESH and CURRENT in one step; whether the system could, or why not.
ToolResult<bool> SwapInOneStep(const std::string& fresh, const std::string& current,
                               FileSteps& steps) {
  bool exchanged = false;
  const ToolStatus swapped = steps.Run("swap in the new set", current, [&]() -> ToolStatus {
    const ToolResult<Exchange> result = ExchangeFolders(fresh, current);
    if (!result) return ToolError{result.error()};
    exchanged = *result == Exchange::Done;
    return Done{};
  });
  if (!swapped) return ToolError{swapped.error()};
  return exchanged;
}

// Moves CURRENT aside to OLD and FRESH in to CURRENT, putting CURRENT back if the second fails.
Swap SwapInTwoSteps(const std::string& fresh, const std::string& current, const std::string& old,
                    FileSteps& steps) {
  if (auto aside =
          steps.Run("move the old set aside", current, [&] { return RenameFolder(current, old); });
      !aside)
    return ToolError{aside.error()};
  if (auto movedIn =
          steps.Run("move the new set in", fresh, [&] { return RenameFolder(fresh, current); });
      !movedIn) {
    if (auto undo = RenameFolder(old, current); !undo)
      return ToolError{movedIn.error() + "; the old set could not be put back (" + undo.error() +
                       "); the next make into this folder puts it back"};
    return ToolError{movedIn.error()};
  }
  return old;
}

// Puts the new set FRESH in place of the set under DIRECTORY, which exists.
Swap SwapIn(const std::string& directory, const std::string& fresh, bool exchange,
            FileSteps& steps) {
  const std::string current = SetFolderPath(directory);
  if (exchange) {
    const ToolResult<bool> swapped = SwapInOneStep(fresh, current, steps);
    if (!swapped) return ToolError{swapped.error()};
    if (*swapped) return fresh;
  }
  return SwapInTwoSteps(fresh, current, OldSetFolderPath(directory), steps);
}

// Moves the new set FRESH in as the set folder of DIRECTORY, where there is none yet.
Swap MoveIn(const std::string& directory, const std::string& fresh, FileSteps& steps) {
  const std::string current = SetFolderPath(directory);
  const ToolStatus moved =
      steps.Run("move the new set in", fresh, [&] { return RenameFolder(fresh, current); });
  if (!moved) return ToolError{moved.error()};
  return std::string();
}

// Writes the new set beside the set folder of DIRECTORY and puts it in its
// place; the folder the old set is left in (empty if there was none), or why
// nothing changed.
Swap WriteAndSwapIn(const std::string& directory, const std::vector<ScatterTable>& tables,
                    const std::string& recordText, bool currentExists, bool exchange,
                    FileSteps& steps) {
  const std::string fresh = NewSetFolderPath(directory);
  const ToolStatus written = WriteNewSet(fresh, tables, recordText, steps);
  Swap swap = !written        ? Swap(ToolError{written.error()})
              : currentExists ? SwapIn(directory, fresh, exchange, steps)
                              : MoveIn(directory, fresh, steps);
  if (!swap) (void)RemoveTree(fresh);
  return swap;
}

// Flushes the renames in DIRECTORY to the disk and removes the old set; notes
// for what could not be done, which the next make finishes. An old set that
// cannot be removed is left under the name of a replaced set (after a swap in
// one step it has the new set's folder name), never taken for an unfinished one.
std::vector<std::string> FinishSwap(const std::string& directory, const std::string& oldSetFolder,
                                    FileSteps& steps) {
  std::vector<std::string> notes;
  if (auto flushed =
          steps.Run("flush the folder", directory, [&] { return FlushFolder(directory); });
      !flushed)
    notes.push_back("the new set is in place, but a power cut now could undo that: " +
                    flushed.error());
  if (oldSetFolder.empty()) return notes;
  const ToolStatus removed =
      steps.Run("remove the old set", oldSetFolder, [&] { return RemoveTree(oldSetFolder); });
  if (removed) return notes;
  std::string note = "the old set could not be removed (the next make removes it): " + removed.error();
  const std::string replaced = OldSetFolderPath(directory);
  if (oldSetFolder != replaced) {
    if (auto renamed = steps.Run("name the old set", oldSetFolder,
                                 [&] { return RenameFolder(oldSetFolder, replaced); }))
      note += "; it is kept as " + replaced;
  }
  notes.push_back(note);
  return notes;
}

// Whether TABLES under DIRECTORY can be a set the library reads, or why not.
ToolStatus CheckArguments(const std::string& directory, const std::vector<ScatterTable>& tables) {
  if (tables.size() != static_cast<std::size_t>(TableCount))
    return ToolError{fmt::format("a table set holds {} tables, not {}", TableCount, tables.size())};
  if (directory.empty()) return ToolError{"no folder named to write the set into"};
  if (directory.size() > MaxDirectoryLength)
    return ToolError{
        fmt::format("{}: the directory text is {} characters long; the library takes at most {}",
                    directory, directory.size(), MaxDirectoryLength)};
  return Done{};
}

// Writes the set under DIRECTORY, whose lock this make holds: finishes what an
// interrupted make left, refuses what may not be replaced, then writes and swaps.
SetWriting WriteUnderLock(const std::string& directory, const std::vector<ScatterTable>& tables,
                          const std::string& recordText, const SetWritingOptions& options,
                          FileSteps& steps) {
  LeftoverCleanup cleanup = FinishLeftovers(directory, steps);
  std::vector<std::string> notes = cleanup.notes;
  if (!cleanup.finished) return {ToolError{cleanup.finished.error()}, notes};

  const ToolResult<SetFolderState> inspected = InspectSetFolder(directory);
  if (!inspected) return {ToolError{inspected.error()}, notes};
  const SetFolderState& state = *inspected;
  if (auto may = MayReplace(directory, state, options.replace); !may)
    return {ToolError{may.error()}, notes};

  const bool currentExists = state.kind != SetFolderKind::Absent;
  const std::string replaced = SetSummary(ReadSetRecord(directory));
  const Swap swap =
      WriteAndSwapIn(directory, tables, recordText, currentExists, options.exchange, steps);
  if (!swap) return {ToolError{swap.error()}, notes};
  SetWritten written;
  if (state.kind == SetFolderKind::Set) written.replaced = replaced;
  for (auto& note : FinishSwap(directory, *swap, steps)) notes.push_back(note);
  steps.Finish();
  return {written, notes};
}

}  // namespace

SetWriting WriteTableSetSafely(const std::string& directory,
                               const std::vector<ScatterTable>& tables,
                               const std::string& recordText, const SetWritingOptions& options) {
  if (auto checked = CheckArguments(directory, tables); !checked)
    return {ToolError{checked.error()}, {}};
  FileSteps steps(options.hook);
  if (auto prepared = PrepareDirectory(directory, steps); !prepared)
    return {ToolError{prepared.error()}, {}};
  const ToolResult<FolderLock> lock = FolderLock::Take(directory, SetFolderName() + SetLockSuffix);
  if (!lock) return {ToolError{lock.error()}, {}};
  return WriteUnderLock(directory, tables, recordText, options, steps);
}

}  // namespace korvalin
