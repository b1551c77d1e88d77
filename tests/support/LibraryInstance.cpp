/*
 * Loads a private copy of the built module with dlopen and resolves both entry points. If either
 * is missing, it throws.
 */
#include "support/LibraryInstance.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>

namespace korvalin::testing {

const char* BuiltModulePath() { return KORVALIN_MODULE_PATH; }

LibraryInstance::LibraryInstance() {
  const std::filesystem::path copy =
      std::filesystem::path(directory_.path()) / (std::string(ModuleName) + ".so");
  // Opening the same path twice would return the same handle, so a fresh file gives each instance
  // fresh module state.
  std::filesystem::copy_file(BuiltModulePath(), copy);
  handle_ = dlopen(copy.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) throw std::runtime_error(std::string("dlopen: ") + dlerror());
  scatter_ = reinterpret_cast<UserScatterDefinitionFunction>(dlsym(handle_, ScatterEntryPointName));
  paramNames_ = reinterpret_cast<UserParamNamesFunction>(dlsym(handle_, ParamNamesEntryPointName));
  if (scatter_ == nullptr || paramNames_ == nullptr)
    throw std::runtime_error("entry point missing");
}

LibraryInstance::~LibraryInstance() {
  // The destructor body runs before directory_ is destroyed, so the module is closed before its
  // file is removed.
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace korvalin::testing
