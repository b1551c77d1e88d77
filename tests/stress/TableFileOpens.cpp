#include "TableFileOpens.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Constant-initialised, so they are valid for any fopen made before main.
std::atomic<const char*> countedDirectory{nullptr};
std::atomic<int> countedOpens{0};
std::mutex openedPathsMutex;
// Guarded by openedPathsMutex; only touched once counting starts, after main.
std::vector<std::string> openedPaths;

// True if the path lies under the counted directory.
bool IsCounted(const char* path) {
  const char* directory = countedDirectory.load();
  return directory != nullptr && std::strncmp(path, directory, std::strlen(directory)) == 0;
}

}  // namespace

// Every fopen of this process arrives here, the module's too: the executable
// is linked with its symbols exported, and its definitions come first. The
// next definition in the lookup order is the C library's (or a sanitizer's).
extern "C" std::FILE* fopen(const char* __restrict path, const char* __restrict mode) {
  using OpenFunction = std::FILE* (*)(const char*, const char*);
  static const auto nextOpen = reinterpret_cast<OpenFunction>(dlsym(RTLD_NEXT, "fopen"));
  if (IsCounted(path)) {
    ++countedOpens;
    const std::lock_guard<std::mutex> lock(openedPathsMutex);
    openedPaths.push_back(path);
  }
  return nextOpen(path, mode);
}

namespace korvalin::testing {

TableFileOpens::TableFileOpens(const std::string& directory) : directory_(directory) {
  countedOpens = 0;
  {
    const std::lock_guard<std::mutex> lock(openedPathsMutex);
    openedPaths.clear();
  }
  countedDirectory = directory_.c_str();
}

TableFileOpens::~TableFileOpens() { countedDirectory = nullptr; }

int TableFileOpens::count() const { return countedOpens.load(); }

std::vector<std::string> TableFileOpens::paths() const {
  const std::lock_guard<std::mutex> lock(openedPathsMutex);
  return openedPaths;
}

}  // namespace korvalin::testing
