/*
 * Creates a unique directory under the temporary folder and removes it recursively on destruction.
 */
#include "support/TemporaryDirectory.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace korvalin::testing {

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "korvalin-XXXXXX").string();
  // mkdtemp fills in the Xs in place, so pattern then holds the path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed: " + pattern);
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // Errors are ignored so the destructor never throws.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace korvalin::testing
