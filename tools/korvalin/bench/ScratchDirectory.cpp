/*
 * Creates a uniquely named folder under the system temporary folder and removes it, with
 * everything in it, when the owning object is destroyed. Moving the object hands that removal on
 * to the new owner.
 */
#include "korvalin/bench/ScratchDirectory.h"

#include <filesystem>
#include <random>
#include <system_error>

#include <fmt/core.h>

#include "storage/PathText.h"

namespace korvalin::bench {
namespace {

namespace fs = std::filesystem;

// Names tried before giving up: a clash takes another process of the same
// name choosing the same 32-bit suffix.
constexpr int NameAttempts = 100;

}  // namespace

ToolResult<ScratchDirectory> ScratchDirectory::Create(const std::string& prefix) {
  std::error_code error;
  const fs::path folder = fs::temp_directory_path(error);
  if (error)
    return ToolError{"no temporary folder to write the table set into: " + error.message()};
  std::random_device device;
  std::mt19937 suffixes(device());
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    // The name is the prefix followed by eight hex digits of a 32-bit draw.
    const fs::path path = folder / fmt::format("{}{:08x}", prefix, suffixes());
    // create_directory returns false with no error when the name is already taken; the loop then
    // tries another suffix.
    if (fs::create_directory(path, error)) return ScratchDirectory(PathText(path));
    // Any other failure ends the attempts at once, because a new name would not help.
    if (error) return ToolError{PathText(path) + ": cannot create: " + error.message()};
  }
  return ToolError{PathText(folder) + ": no free name for a new folder"};
}

ScratchDirectory::ScratchDirectory(ScratchDirectory&& other) noexcept
    : path_(std::move(other.path_)) {
  // An empty path tells the moved-from destructor to remove nothing.
  other.path_.clear();
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Removal errors are dropped, since a destructor has no way to report them.
  fs::remove_all(path_, ignored);
}

}  // namespace korvalin::bench
