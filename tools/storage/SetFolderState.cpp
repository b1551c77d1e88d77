/*
 * Classifies DIR/QVX without following links: first the entry itself, then each name in a folder,
 * where a regular file with a set name counts as part of a set.
 */
#include "storage/SetFolderState.h"

#include <filesystem>
#include <system_error>

#include "storage/SetFolderNames.h"
#include "storage/PathText.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Names that are no part of a set, listed before the rest go uncounted.
constexpr std::size_t OtherNamesListed = 5;

}  // namespace

ToolResult<SetFolderState> InspectSetFolder(const std::string& directory) {
  const std::string folder = SetFolderPath(directory);
  std::error_code error;
  const fs::file_status status = fs::symlink_status(folder, error);
  // Tested before the error, which the standard library also sets when the name is missing.
  if (status.type() == fs::file_type::not_found) return SetFolderState{SetFolderKind::Absent, {}};
  if (error) return ToolError{folder + ": cannot look at it: " + error.message()};
  if (fs::is_symlink(status)) return SetFolderState{SetFolderKind::Link, {}};
  if (!fs::is_directory(status)) return SetFolderState{SetFolderKind::FileInTheWay, {}};

  SetFolderState state{SetFolderKind::Empty, {}};
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = PathText(entry->path().filename());
    // A set name counts only on a regular file; an error from this check ends the loop and fails
    // the inspection.
    const bool setFile = IsSetFileName(name) && entry->is_regular_file(error);
    // Only Empty becomes Set, so one foreign entry keeps the folder OtherFiles whatever follows.
    if (setFile && state.kind == SetFolderKind::Empty) state.kind = SetFolderKind::Set;
    if (setFile) continue;
    state.kind = SetFolderKind::OtherFiles;
    // Example: seven foreign names keep the first five met and set moreOtherNames.
    if (state.otherNames.size() < OtherNamesListed)
      state.otherNames.push_back(name);
    else
      state.moreOtherNames = true;
  }
  if (error) return ToolError{folder + ": cannot list it: " + error.message()};
  return state;
}

}  // namespace korvalin
