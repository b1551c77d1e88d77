// The durable file operations that are the same on every platform.
#include "storage/DurableFiles.h"

#include <filesystem>
#include <system_error>

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Gives the owner the right to change every folder and file under PATH, PATH
// included, where the user may (links are left as they are): a read-only
// folder's files cannot be removed, nor on Windows a read-only file.
void MakeWritable(const fs::path& path) {
  std::error_code error;
  const fs::file_status status = fs::symlink_status(path, error);
  if (error || fs::is_symlink(status)) return;
  const fs::perms owner = fs::is_directory(status) ? fs::perms::owner_all : fs::perms::owner_write;
  fs::permissions(path, owner, fs::perm_options::add, error);
  if (!fs::is_directory(status)) return;
  for (fs::directory_iterator entry(path, error), end; !error && entry != end;
       entry.increment(error))
    MakeWritable(entry->path());
}

}  // namespace

ToolStatus RemoveTree(const std::string& path) {
  std::error_code error;
  fs::remove_all(path, error);
  if (!error) return Done{};
  MakeWritable(path);
  error.clear();
  fs::remove_all(path, error);
  if (error) return ToolError{path + ": cannot remove: " + error.message()};
  return Done{};
}

}  // namespace korvalin
