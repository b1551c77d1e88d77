// The durable file operations that are the same on every platform.
#include "common/DurableFiles.h"

#include <filesystem>
#include <system_error>

namespace korvalin {

FileProblem RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return path + ": cannot remove: " + error.message();
  return std::nullopt;
}

}  // namespace korvalin
