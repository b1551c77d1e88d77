/*
 * Derives the folder and file names from the path TableFilePath gives for an empty directory, so
 * they follow the library's own naming. Names are joined to directories through PathText, so
 * results stay in the system's encoding.
 */
#include "storage/SetFolderNames.h"

#include <filesystem>

#include "storage/TableSetFiles.h"
#include "tables/ScatterTable.h"
#include "storage/PathText.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Table N's path under an empty directory text: the library's separator,
// "QVX", its separator and the file name.
fs::path LibraryNamePart(int tableNumber) { return fs::path(*TableFilePath("", tableNumber)); }

}  // namespace

std::string SetFolderName() {
  // The folder name comes from row 0's table file alone.
  return PathText(LibraryNamePart(TableNumberOfRow(0)).parent_path().filename());
}

std::string TableFileName(int tableNumber) {
  return PathText(LibraryNamePart(tableNumber).filename());
}

std::string PathInFolder(const std::string& folder, const std::string& name) {
  return PathText(fs::path(folder) / name);
}

std::string SetFolderPath(const std::string& directory) {
  return PathInFolder(directory, SetFolderName());
}

std::string NewSetFolderPath(const std::string& directory) {
  // Suffixes attach to the folder name itself, giving siblings of QVX rather than paths inside it.
  return PathInFolder(directory, SetFolderName() + NewSetSuffix);
}

std::string OldSetFolderPath(const std::string& directory) {
  return PathInFolder(directory, SetFolderName() + OldSetSuffix);
}

std::string RecordFilePath(const std::string& directory) {
  return PathInFolder(SetFolderPath(directory), RecordFileName);
}

bool IsSetFileName(const std::string& name) {
  if (name == RecordFileName) return true;
  // Each table name is rebuilt from the library path on every call.
  for (int row = 0; row < TableCount; ++row)
    if (name == TableFileName(TableNumberOfRow(row))) return true;
  return false;
}

}  // namespace korvalin
