/*
 * Reads a folder into a map from each entry's name to its bytes, builds the same map for a set
 * written whole from tables and record text, and lists entry names, so tests can compare a written
 * set against what it should hold.
 */
#include "SetFolderContent.h"

#include <filesystem>

#include "common/SetFolderNames.h"
#include "support/CommandRun.h"

namespace korvalin::testing {

namespace fs = std::filesystem;

std::optional<FolderFiles> ReadFolderFiles(const std::string& folder) {
  // symlink_status does not follow links, so a link to a folder gives nullopt, just as a missing
  // folder does.
  if (!fs::is_directory(fs::symlink_status(folder))) return std::nullopt;
  FolderFiles files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] =
        entry.is_directory() ? std::string("<folder>") : FileContent(entry.path().string());
  return files;
}

FolderFiles WholeSetFiles(const std::vector<ScatterTable>& tables, const std::string& recordText) {
  FolderFiles files;
  for (int row = 0; row < TableCount; ++row)
    files[TableFileName(TableNumberOfRow(row))] =
        std::string(reinterpret_cast<const char*>(&tables[row]), TableFileBytes);
  files[RecordFileName] = recordText;
  return files;
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace korvalin::testing
