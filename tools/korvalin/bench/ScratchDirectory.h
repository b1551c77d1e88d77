// A new directory under the system's temporary folder, removed with all it
// holds when its owner goes.
#pragma once

#include <string>
#include <utility>

#include "common/ToolResult.h"

namespace korvalin::bench {

class ScratchDirectory {
 public:
  // A directory named PREFIX and a random suffix, made where no file or folder
  // was; a message naming the temporary folder when none can be made.
  static ToolResult<ScratchDirectory> Create(const std::string& prefix);

  ScratchDirectory(ScratchDirectory&& other) noexcept;
  ScratchDirectory& operator=(ScratchDirectory&&) = delete;
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  ~ScratchDirectory();

  const std::string& path() const { return path_; }

 private:
  explicit ScratchDirectory(std::string path) : path_(std::move(path)) {}
  std::string path_;  // empty once moved from
};

}  // namespace korvalin::bench
