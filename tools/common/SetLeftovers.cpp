/*
 * Deals with what an interrupted make leaves beside a set folder: the old set moved aside, and an
 * unfinished new set. FinishLeftovers acts on them through FileSteps and collects a note for each
 * step done, while DescribeLeftovers reports the same cases as text and changes nothing. Both
 * follow one rule: an old set with no current set goes back in place, an old set beside a current
 * one is removed, and an unfinished new set is removed.
 */
#include "common/SetLeftovers.h"

#include <filesystem>
#include <system_error>

#include "common/SetFolderNames.h"

namespace korvalin {
namespace {

// True if anything, even a broken link, has the name PATH.
bool Exists(const std::string& path) {
  // symlink_status does not follow a link, and the error_code overload reports failures instead of
  // throwing.
  std::error_code error;
  return std::filesystem::symlink_status(path, error).type() !=
         std::filesystem::file_type::not_found;
}

}  // namespace

LeftoverCleanup FinishLeftovers(const std::string& directory, FileSteps& steps) {
  const std::string current = SetFolderPath(directory);
  const std::string old = OldSetFolderPath(directory);
  const std::string fresh = NewSetFolderPath(directory);
  LeftoverCleanup cleanup;
  // Here make moved the set aside but never moved the new one in, so renaming the old folder back
  // restores the last set.
  if (Exists(old) && !Exists(current)) {
    cleanup.finished =
        steps.Run("put the old set back", old, [&] { return RenameFolder(old, current); });
    if (!cleanup.finished) return cleanup;
    cleanup.notes.push_back(old + ": put back as " + current +
                            " (an interrupted make had moved it aside)");
  } else if (Exists(old)) {
    cleanup.finished = steps.Run("remove the replaced set", old, [&] { return RemoveTree(old); });
    if (!cleanup.finished) return cleanup;
    cleanup.notes.push_back(old + ": removed (the set an interrupted make had already replaced)");
  }
  // Checked after the old-set cases, so the unfinished set is handled whichever of those branches
  // ran.
  if (Exists(fresh)) {
    cleanup.finished =
        steps.Run("remove an unfinished set", fresh, [&] { return RemoveTree(fresh); });
    if (!cleanup.finished) return cleanup;
    cleanup.notes.push_back(fresh + ": removed (left unfinished by an interrupted make)");
  }
  return cleanup;
}

std::vector<std::string> DescribeLeftovers(const std::string& directory) {
  const std::string current = SetFolderPath(directory);
  const std::string old = OldSetFolderPath(directory);
  const std::string fresh = NewSetFolderPath(directory);
  std::vector<std::string> lines;
  // Same conditions as FinishLeftovers, so each line says what the next make will do.
  if (Exists(old) && !Exists(current))
    lines.push_back(old + " holds the set an interrupted make moved aside and " + current +
                    " is missing: the next `korvalin tables make` into this folder puts it back "
                    "(or rename it to " +
                    SetFolderName() + " yourself)");
  else if (Exists(old))
    lines.push_back(old +
                    " holds a set an interrupted make had already replaced; the next "
                    "`korvalin tables make` into this folder removes it");
  if (Exists(fresh))
    lines.push_back(fresh +
                    " was left unfinished by an interrupted make and is not in use; the "
                    "next `korvalin tables make` into this folder removes it");
  return lines;
}

}  // namespace korvalin
