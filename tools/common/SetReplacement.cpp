#include "common/SetReplacement.h"

#include <filesystem>
#include <string_view>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "common/DurableFiles.h"
#include "common/SetFolderNames.h"
#include "common/SetFolderState.h"
#include "common/SetLeftovers.h"
#include "common/SetRecordFile.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// The folder DIRECTORY, made if it is missing; a message if a file is in its
// way or it cannot be made.
FileProblem PrepareDirectory(const std::string& directory, FileSteps& steps) {
  std::error_code error;
  const fs::file_status status = fs::status(directory, error);
  if (fs::is_directory(status)) return std::nullopt;
  if (fs::exists(status))
    return directory + ": a file is in the way: the table set needs a folder of that name";
  return steps.Run("create the folder", directory, [&]() -> FileProblem {
    fs::create_directories(directory, error);
    if (error) return directory + ": cannot create the folder: " + error.message();
    return std::nullopt;
  });
}

// Why what stands at DIR/QVX may not be replaced, or nothing when it may.
std::optional<std::string> Refusal(const std::string& directory, const SetFolderState& state,
                                   bool replace) {
  const std::string folder = SetFolderPath(directory);
  switch (state.kind) {
    case SetFolderKind::Absent:
    case SetFolderKind::Empty:
      return std::nullopt;
    case SetFolderKind::FileInTheWay:
      return folder + ": a file is in the way: the table set needs a folder of that name";
    case SetFolderKind::Link:
      return folder +
             ": a symbolic link is in the way: make writes a folder of its own there; "
             "give the folder the link points to instead";
    case SetFolderKind::OtherFiles:
      return fmt::format(
          "{}: holds files that are no part of a table set ({}{}): make replaces "
          "only a folder of table files; move them elsewhere first",
          folder, fmt::join(state.otherNames, ", "), state.moreOtherNames ? ", ..." : "");
    case SetFolderKind::Set:
      if (replace) return std::nullopt;
      return fmt::format(
          "{} already holds a table set: {}: {}. Nothing was written; give "
          "--replace to replace that set",
          directory, folder, SetSummary(ReadSetRecord(directory)));
  }
  return std::nullopt;
}

// The bytes of a table's file: the table itself, in the file's layout.
std::string_view TableFileBytesOf(const ScatterTable& table) {
  return std::string_view(reinterpret_cast<const char*>(&table), TableFileBytes);
}

// Writes the tables and the record into the new set folder FOLDER, each file
// flushed, then the folder.
FileProblem WriteNewSet(const std::string& folder, const std::vector<ScatterTable>& tables,
                        const std::string& recordText, FileSteps& steps) {
  if (auto failure =
          steps.Run("create the folder", folder, [&] { return CreateNewFolder(folder); }))
    return failure;
  for (int row = 0; row < TableCount; ++row) {
    const std::string path = PathInFolder(folder, TableFileName(TableNumberOfRow(row)));
    if (auto failure = steps.Run("write", path, [&] {
          return WriteNewFileDurably(path, TableFileBytesOf(tables[row]));
        }))
      return failure;
  }
  const std::string record = PathInFolder(folder, RecordFileName);
  if (auto failure =
          steps.Run("write", record, [&] { return WriteNewFileDurably(record, recordText); }))
    return failure;
  return steps.Run("flush the folder", folder, [&] { return FlushFolder(folder); });
}

// The new set in place of the set folder, which exists, and the folder that
// now holds the old set; or why the old set stays where it was.
struct Swap {
  FileProblem error;
  std::string oldSetFolder;
};

// Swaps FRESH and CURRENT in one step; whether the system could, or why not.
std::variant<bool, std::string> SwapInOneStep(const std::string& fresh, const std::string& current,
                                              FileSteps& steps) {
  bool exchanged = false;
  const FileProblem failure = steps.Run("swap in the new set", current, [&]() -> FileProblem {
    auto result = ExchangeFolders(fresh, current);
    if (const auto* message = std::get_if<std::string>(&result)) return *message;
    exchanged = std::get<Exchange>(result) == Exchange::Done;
    return std::nullopt;
  });
  if (failure) return *failure;
  return exchanged;
}

// Moves CURRENT aside to OLD and FRESH in to CURRENT, putting CURRENT back if the second fails.
Swap SwapInTwoSteps(const std::string& fresh, const std::string& current, const std::string& old,
                    FileSteps& steps) {
  if (auto failure =
          steps.Run("move the old set aside", current, [&] { return RenameFolder(current, old); }))
    return {failure, {}};
  if (auto failure =
          steps.Run("move the new set in", fresh, [&] { return RenameFolder(fresh, current); })) {
    if (auto undo = RenameFolder(old, current))
      return {*failure + "; the old set could not be put back (" + *undo +
                  "); the next make into this folder puts it back",
              {}};
    return {failure, {}};
  }
  return {std::nullopt, old};
}

// Puts the new set FRESH in place of the set under DIRECTORY, which exists.
Swap SwapIn(const std::string& directory, const std::string& fresh, bool exchange,
            FileSteps& steps) {
  const std::string current = SetFolderPath(directory);
  if (exchange) {
    auto swapped = SwapInOneStep(fresh, current, steps);
    if (const auto* message = std::get_if<std::string>(&swapped)) return {*message, {}};
    if (std::get<bool>(swapped)) return {std::nullopt, fresh};
  }
  return SwapInTwoSteps(fresh, current, OldSetFolderPath(directory), steps);
}

// Writes the new set beside the set folder of DIRECTORY and puts it in its
// place; the folder the old set is left in (empty if there was none), or why
// nothing changed.
Swap WriteAndSwapIn(const std::string& directory, const std::vector<ScatterTable>& tables,
                    const std::string& recordText, bool currentExists, bool exchange,
                    FileSteps& steps) {
  const std::string fresh = NewSetFolderPath(directory);
  const std::string current = SetFolderPath(directory);
  Swap swap;
  swap.error = WriteNewSet(fresh, tables, recordText, steps);
  if (!swap.error && !currentExists)
    swap.error =
        steps.Run("move the new set in", fresh, [&] { return RenameFolder(fresh, current); });
  else if (!swap.error)
    swap = SwapIn(directory, fresh, exchange, steps);
  if (swap.error) (void)RemoveTree(fresh);
  return swap;
}

// Flushes the renames in DIRECTORY to the disk and removes the old set; notes
// for what could not be done, which the next make finishes.
std::vector<std::string> FinishSwap(const std::string& directory, const std::string& oldSetFolder,
                                    FileSteps& steps) {
  std::vector<std::string> notes;
  if (auto failure =
          steps.Run("flush the folder", directory, [&] { return FlushFolder(directory); }))
    notes.push_back("the new set is in place, but a power cut now could undo that: " + *failure);
  if (oldSetFolder.empty()) return notes;
  if (auto failure =
          steps.Run("remove the old set", oldSetFolder, [&] { return RemoveTree(oldSetFolder); }))
    notes.push_back("the old set could not be removed (the next make removes it): " + *failure);
  return notes;
}

// Why TABLES under DIRECTORY cannot be a set the library reads, or nothing.
std::optional<std::string> ArgumentProblem(const std::string& directory,
                                           const std::vector<ScatterTable>& tables) {
  if (tables.size() != static_cast<std::size_t>(TableCount))
    return fmt::format("a table set holds {} tables, not {}", TableCount, tables.size());
  if (directory.empty()) return std::string("no folder named to write the set into");
  if (directory.size() > MaxDirectoryLength)
    return fmt::format("{}: the directory text is {} characters long; the library takes at most {}",
                       directory, directory.size(), MaxDirectoryLength);
  return std::nullopt;
}

// Writes the set under DIRECTORY, whose lock this make holds: finishes what an
// interrupted make left, refuses what may not be replaced, then writes and swaps.
SetWriting WriteUnderLock(const std::string& directory, const std::vector<ScatterTable>& tables,
                          const std::string& recordText, const SetWritingOptions& options,
                          FileSteps& steps) {
  SetWriting writing;
  LeftoverCleanup cleanup = FinishLeftovers(directory, steps);
  writing.notes = cleanup.notes;
  if ((writing.error = cleanup.error)) return writing;

  auto inspected = InspectSetFolder(directory);
  if (const auto* message = std::get_if<std::string>(&inspected)) {
    writing.error = *message;
    return writing;
  }
  const SetFolderState& state = std::get<SetFolderState>(inspected);
  if ((writing.error = Refusal(directory, state, options.replace))) return writing;

  const bool currentExists = state.kind != SetFolderKind::Absent;
  const std::string replaced = SetSummary(ReadSetRecord(directory));
  const Swap swap =
      WriteAndSwapIn(directory, tables, recordText, currentExists, options.exchange, steps);
  if ((writing.error = swap.error)) return writing;
  if (state.kind == SetFolderKind::Set) writing.replaced = replaced;
  for (auto& note : FinishSwap(directory, swap.oldSetFolder, steps)) writing.notes.push_back(note);
  steps.Finish();
  return writing;
}

}  // namespace

SetWriting WriteTableSetSafely(const std::string& directory,
                               const std::vector<ScatterTable>& tables,
                               const std::string& recordText, const SetWritingOptions& options) {
  SetWriting writing;
  if ((writing.error = ArgumentProblem(directory, tables))) return writing;
  FileSteps steps(options.hook);
  if ((writing.error = PrepareDirectory(directory, steps))) return writing;
  auto lock = FolderLock::Take(directory, SetFolderName() + SetLockSuffix);
  if (const auto* message = std::get_if<std::string>(&lock)) {
    writing.error = *message;
    return writing;
  }
  return WriteUnderLock(directory, tables, recordText, options, steps);
}

}  // namespace korvalin
