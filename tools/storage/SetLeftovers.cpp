/*
 * Judges DIR/QVX and its .korvalin-old and .korvalin-new neighbours by whether each name exists,
 * then either repairs them (FinishLeftovers) or only describes them (DescribeLeftovers) with the
 * same tests. FinishLeftovers sends every removal and rename through the caller's FileSteps, so a
 * hook sees them numbered in order: earlier set-aside folders first, then the old folder, then the
 * new one. A failed retry of a set-aside folder only adds a note. A failure on the old or new
 * folder stops the run and is returned in finished.
 */
#include "storage/SetLeftovers.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "storage/SetFolderNames.h"
#include "tables/ScatterTable.h"
#include "storage/PathText.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// True if anything, even a broken link, has the name PATH.
bool Exists(const std::string& path) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts; any error other than absence
  // also counts as something there.
  return fs::symlink_status(path, error).type() != fs::file_type::not_found;
}

// The folders set aside under DIRECTORY with SUFFIX, by name.
std::vector<std::string> AsideFolders(const std::string& directory, const char* suffix) {
  const std::string prefix = SetFolderName() + suffix;
  std::vector<std::string> folders;
  std::error_code error;
  // A listing error ends the scan quietly, keeping the names found so far; a missing directory
  // yields none.
  for (fs::directory_iterator entry(directory, error), end; !error && entry != end;
       entry.increment(error))
    if (PathText(entry->path().filename()).rfind(prefix, 0) == 0)
      folders.push_back(PathText(entry->path()));
  // Sorted as text, so -10 comes before -2.
  std::sort(folders.begin(), folders.end());
  return folders;
}

// DIR/QVX, SUFFIX and the first number no folder has.
std::string FreeAsideFolder(const std::string& directory, const char* suffix) {
  // Gaps are reused: with only -2 taken it returns -1; with -1 and -2 taken, -3.
  for (int number = 1;; ++number) {
    const std::string path = PathInFolder(directory, SetFolderName() + suffix + std::to_string(number));
    if (!Exists(path)) return path;
  }
}

// A leftover folder, what it holds, and the suffix it is set aside with.
struct Leftover {
  std::string path;
  const char* holds;  // "the set an interrupted make had already replaced"
  const char* asideSuffix;
};

// Removes the leftover, or, where it cannot be removed, sets it aside where
// no make writes and notes that; fails only if it can be neither.
ToolStatus RemoveOrSetAside(const std::string& directory, const Leftover& leftover,
                            const char* what, FileSteps& steps, std::vector<std::string>& notes) {
  // The removal's error is kept for both messages below, even when the rename then succeeds.
  const ToolStatus removed =
      steps.Run(what, leftover.path, [&] { return RemoveTree(leftover.path); });
  if (removed) {
    notes.push_back(leftover.path + ": removed (" + leftover.holds + ")");
    return Done{};
  }
  // The aside name is chosen first; renaming there is a second numbered step, so a leftover that
  // resists removal costs two steps in a hook's count.
  const std::string aside = FreeAsideFolder(directory, leftover.asideSuffix);
  const ToolStatus setAside = steps.Run("set aside what cannot be removed", leftover.path,
                                        [&] { return RenameFolder(leftover.path, aside); });
  if (!setAside)
    return ToolError{leftover.path + " holds " + leftover.holds +
                     "; it can be neither removed nor renamed: " + removed.error() + "; " +
                     setAside.error() + ". Remove it yourself"};
  notes.push_back(leftover.path + " holds " + leftover.holds + " and cannot be removed (" +
                  removed.error() + "); set aside as " + aside +
                  ", which no make uses: remove it yourself");
  return Done{};
}

// Tries again to remove the folders set aside before; notes for those that stay.
void RetryAsideFolders(const std::string& directory, FileSteps& steps,
                       std::vector<std::string>& notes) {
  // Replaced folders are retried before unfinished ones; each outcome becomes a note and none
  // fails the run.
  for (const char* suffix : {ReplacedAsideSuffix, UnfinishedAsideSuffix})
    for (const std::string& folder : AsideFolders(directory, suffix)) {
      const ToolStatus removed =
          steps.Run("remove what was set aside", folder, [&] { return RemoveTree(folder); });
      notes.push_back(removed ? folder + ": removed (set aside by an earlier make)"
                              : folder + " still cannot be removed (" + removed.error() +
                                    "); it is not in use: remove it yourself");
    }
}

// Whether FOLDER holds a whole set: the 35 tables and the record, nothing else.
bool HoldsWholeSet(const std::string& folder) {
  std::error_code error;
  int names = 0;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (!IsSetFileName(PathText(entry->path().filename()))) return false;
    ++names;
  }
  // Needs exactly TableCount tables plus the record; a listing error or any other count answers
  // false.
  return !error && names == TableCount + 1;
}

}  // namespace

LeftoverCleanup FinishLeftovers(const std::string& directory, FileSteps& steps) {
  const std::string current = SetFolderPath(directory);
  const std::string old = OldSetFolderPath(directory);
  const std::string fresh = NewSetFolderPath(directory);
  LeftoverCleanup cleanup;
  // Runs first, so older set-aside folders are retried even when this run fails later.
  RetryAsideFolders(directory, steps, cleanup.notes);
  // Old without current: the swap stopped between its two renames and the old set is the only one,
  // so it is renamed back, not removed.
  if (Exists(old) && !Exists(current)) {
    cleanup.finished =
        steps.Run("put the old set back", old, [&] { return RenameFolder(old, current); });
    // A failed put-back ends the run before the new folder is touched.
    if (!cleanup.finished) return cleanup;
    cleanup.notes.push_back(old + ": put back as " + current +
                            " (an interrupted make had moved it aside)");
  } else if (Exists(old)) {
    cleanup.finished = RemoveOrSetAside(
        directory, {old, "the set an earlier make had already replaced", ReplacedAsideSuffix},
        "remove the replaced set", steps, cleanup.notes);
    if (!cleanup.finished) return cleanup;
  }
  // Reached when the old folder was handled or absent; whole or partial, the new folder is cleared
  // the same way.
  if (Exists(fresh)) {
    cleanup.finished = RemoveOrSetAside(
        directory, {fresh, "a set left unfinished by an interrupted make", UnfinishedAsideSuffix},
        "remove an unfinished set", steps, cleanup.notes);
  }
  return cleanup;
}

std::vector<std::string> DescribeLeftovers(const std::string& directory) {
  const std::string current = SetFolderPath(directory);
  const std::string old = OldSetFolderPath(directory);
  const std::string fresh = NewSetFolderPath(directory);
  std::vector<std::string> lines;
  // The same three cases as FinishLeftovers, so each line says what the next make will do.
  if (Exists(old) && !Exists(current))
    lines.push_back(old + " holds the set an interrupted make moved aside and " + current +
                    " is missing: the next `korvalin tables make` into this folder puts it back "
                    "(or rename it to " +
                    SetFolderName() + " yourself)");
  else if (Exists(old))
    lines.push_back(old +
                    " holds a set already replaced, which a make was interrupted or unable to "
                    "remove; it is not in use, and the next `korvalin tables make` into this "
                    "folder removes it");
  // Whether the set is whole changes only the wording; the next make removes either.
  if (Exists(fresh) && HoldsWholeSet(fresh))
    lines.push_back(fresh +
                    " holds a whole set that is not in use (a make was interrupted just before "
                    "putting it in place, or just after swapping it out); the next "
                    "`korvalin tables make` into this folder removes it");
  else if (Exists(fresh))
    lines.push_back(fresh +
                    " was left unfinished by an interrupted make and is not in use; the "
                    "next `korvalin tables make` into this folder removes it");
  // The suffix test below compares pointers to the two constants, which holds because suffix is
  // taken from this very list.
  for (const char* suffix : {ReplacedAsideSuffix, UnfinishedAsideSuffix})
    for (const std::string& folder : AsideFolders(directory, suffix))
      lines.push_back(folder + " holds " +
                      (suffix == ReplacedAsideSuffix ? "a set already replaced"
                                                     : "a set left unfinished") +
                      " that a make could not remove and set aside; it is not in use: remove "
                      "it yourself");
  return lines;
}

}  // namespace korvalin
