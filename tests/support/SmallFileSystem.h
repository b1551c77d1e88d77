// A file system of a few megabytes, to fill up: a tmpfs mounted over a new
// temporary folder, where the test runs as root and may mount; unmounted and
// removed when it goes.
#pragma once

#include <cstddef>
#include <string>

#include "support/TemporaryDirectory.h"

namespace korvalin::testing {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes);
  ~SmallFileSystem();
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  // True when it is mounted; otherwise why not is in whyNot().
  bool mounted() const { return whyNot_.empty(); }
  const std::string& whyNot() const { return whyNot_; }
  const std::string& path() const { return folder_.path(); }

 private:
  TemporaryDirectory folder_;
  std::string whyNot_;
};

}  // namespace korvalin::testing
