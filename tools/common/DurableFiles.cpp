// The durable file operations that are the same on every platform.
#include "common/DurableFiles.h"

#include <filesystem>
#include <system_error>

namespace korvalin {

ToolStatus RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return ToolError{path + ": cannot remove: " + error.message()};
  return Done{};
}

}  // namespace korvalin
