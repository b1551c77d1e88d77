#include "TableFileOpens.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Constant-initialised, so they are valid for any open made before main.
std::atomic<const char*> countedDirectory{nullptr};
// The counted directory with its links resolved, as the system names the
// folder of a descriptor.
std::atomic<const char*> resolvedDirectory{nullptr};
std::atomic<int> countedOpens{0};
std::mutex openedPathsMutex;
// Guarded by openedPathsMutex; only touched once counting starts, after main.
std::vector<std::string> openedPaths;

// True if the path lies under the counted directory.
bool IsCounted(const char* path) {
  const char* directory = countedDirectory.load();
  return directory != nullptr && std::strncmp(path, directory, std::strlen(directory)) == 0;
}

void Count(const std::string& path) {
  ++countedOpens;
  const std::lock_guard<std::mutex> lock(openedPathsMutex);
  openedPaths.push_back(path);
}

// The path a name opened relative to the folder descriptor FOLDER stands for,
// under the counted directory as it was given; empty if it lies elsewhere.
std::string CountedPathAt(int folder, const char* name) {
  const char* directory = countedDirectory.load();
  const char* resolved = resolvedDirectory.load();
  if (directory == nullptr || resolved == nullptr || name[0] == '/') return {};
  char folderPath[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = readlink(link.c_str(), folderPath, sizeof folderPath - 1);
  if (length <= 0) return {};
  const std::string path = std::string(folderPath, length) + "/" + name;
  const std::size_t prefix = std::strlen(resolved);
  if (path.compare(0, prefix, resolved) != 0) return {};
  return directory + path.substr(prefix);
}

}  // namespace

// Every fopen of this process arrives here, the module's too: the executable
// is linked with its symbols exported, and its definitions come first. The
// next definition in the lookup order is the C library's (or a sanitizer's).
extern "C" std::FILE* fopen(const char* __restrict path, const char* __restrict mode) {
  using OpenFunction = std::FILE* (*)(const char*, const char*);
  static const auto nextOpen = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "fopen"));
  if (IsCounted(path)) Count(path);
  return nextOpen(path, mode);
}

// The module opens the files of a set relative to its folder's descriptor.
extern "C" int openat(int folder, const char* path, int flags, ...) {
  using OpenAtFunction = int (*)(int, const char*, int, ...);
  static const auto nextOpenAt = reinterpret_cast<OpenAtFunction>(dlsym(RTLD_NEXT, "openat"));
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list arguments;
    va_start(arguments, flags);
    mode = static_cast<mode_t>(va_arg(arguments, int));
    va_end(arguments);
  }
  const std::string counted = folder == AT_FDCWD ? (IsCounted(path) ? path : std::string())
                                                 : CountedPathAt(folder, path);
  if (!counted.empty()) Count(counted);
  return nextOpenAt(folder, path, flags, mode);
}

namespace korvalin::testing {

TableFileOpens::TableFileOpens(const std::string& directory) : directory_(directory) {
  countedOpens = 0;
  {
    const std::lock_guard<std::mutex> lock(openedPathsMutex);
    openedPaths.clear();
  }
  char resolved[PATH_MAX];
  resolved_ = realpath(directory_.c_str(), resolved) != nullptr ? resolved : directory_;
  resolvedDirectory = resolved_.c_str();
  countedDirectory = directory_.c_str();
}

TableFileOpens::~TableFileOpens() {
  countedDirectory = nullptr;
  resolvedDirectory = nullptr;
}

int TableFileOpens::count() const { return countedOpens.load(); }

std::vector<std::string> TableFileOpens::paths() const {
  const std::lock_guard<std::mutex> lock(openedPathsMutex);
  return openedPaths;
}

}  // namespace korvalin::testing
