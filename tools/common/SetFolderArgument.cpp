#include "common/SetFolderArgument.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "storage/SetFolderNames.h"
#include "storage/TableSetFiles.h"
#include "storage/PathText.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// `text` less its trailing separators, keeping the first character (a root).
std::string WithoutTrailingSeparators(std::string text) {
  while (text.size() > 1 && IsPathSeparator(text.back())) text.pop_back();
  return text;
}

// True when the last part of the path is the set's subfolder name, in any case.
bool NamesTheSubfolder(const std::string& folder) {
  const std::string last = PathText(fs::path(folder).filename());
  const std::string subfolder = SetFolderName();
  return std::equal(last.begin(), last.end(), subfolder.begin(), subfolder.end(),
                    [](char a, char b) { return std::toupper(a) == std::toupper(b); });
}

// Whether FOLDER holds a set, or what an interrupted make leaves in its place.
bool HoldsASetFolder(const std::string& folder) {
  std::error_code error;
  for (const std::string& held :
       {SetFolderPath(folder), NewSetFolderPath(folder), OldSetFolderPath(folder)})
    if (fs::is_directory(held, error)) return true;
  return false;
}

// The message for the QVX folder given where the folder that holds it is asked for.
std::string TheSubfolderItself(const std::string& folder) {
  return folder + " looks like the QVX folder itself: give its parent";
}

}  // namespace

ToolStatus CheckFolderToWriteASetIn(const std::string& text) {
  const std::string folder = WithoutTrailingSeparators(text);
  if (folder.empty() || !NamesTheSubfolder(folder) || HoldsASetFolder(folder)) return Done{};
  return ToolError{fmt::format("{} (the set would go to {}, which the library, given {}, never "
                               "reads)",
                               TheSubfolderItself(folder), SetFolderPath(folder),
                               fs::path(folder).parent_path().string())};
}

ToolResult<std::string> SetFolderArgument(const std::string& text) {
  if (text.empty()) return ToolError{"the set's folder is empty: give the folder that holds QVX"};
  const std::string folder = WithoutTrailingSeparators(text);
  if (ToolStatus length = CheckTableDirectoryText(folder); !length)
    return ToolError{length.error()};
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) return ToolError{folder + ": no such folder"};
  if (!fs::is_directory(status))
    return ToolError{folder + " is a file, not a folder: give the folder that holds QVX"};
  // A make that was interrupted may have left the set only in the folders it
  // writes and swaps; `tables check` names them.
  if (HoldsASetFolder(folder)) return folder;
  if (NamesTheSubfolder(folder)) return ToolError{TheSubfolderItself(folder)};
  return ToolError{folder + " holds no QVX folder: give the folder that holds QVX"};
}

}  // namespace korvalin
