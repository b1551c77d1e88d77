// A fresh instance of the built module, loaded as a host loads it: each
// instance is a private copy of the file, so its tables start unloaded.
#pragma once

#include <string>

#include "base/EntryPoints.h"
#include "support/TemporaryDirectory.h"

namespace korvalin::testing {

// Path of the built module this test binary was configured with.
const char* BuiltModulePath();

class LibraryInstance {
 public:
  LibraryInstance();
  ~LibraryInstance();
  LibraryInstance(const LibraryInstance&) = delete;
  LibraryInstance& operator=(const LibraryInstance&) = delete;

  std::int32_t Scatter(double* data) const { return scatter_(data); }
  std::int32_t ParamNames(char* buffer) const { return paramNames_(buffer); }
  UserScatterDefinitionFunction scatter() const { return scatter_; }

 private:
  TemporaryDirectory directory_;
  void* handle_ = nullptr;
  UserScatterDefinitionFunction scatter_ = nullptr;
  UserParamNamesFunction paramNames_ = nullptr;
};

}  // namespace korvalin::testing
