// Counts the files this process opens under one directory, the loaded module's
// opens included: the test executable exports its own fopen and openat, which
// the module resolves to, counts the open and passes it on to the C library's.
// A file opened relative to a folder's descriptor counts by the path it has
// under the directory.
#pragma once

#include <string>
#include <vector>

namespace korvalin::testing {

// Counting starts when it is made and stops when it is destroyed; one at a time.
class TableFileOpens {
 public:
  explicit TableFileOpens(const std::string& directory);
  ~TableFileOpens();
  TableFileOpens(const TableFileOpens&) = delete;
  TableFileOpens& operator=(const TableFileOpens&) = delete;

  // Opens so far of paths that start with the directory.
  int count() const;

  // The paths of those opens, in order.
  std::vector<std::string> paths() const;

 private:
  std::string directory_;
  std::string resolved_;  // the directory with its links resolved
};

}  // namespace korvalin::testing
