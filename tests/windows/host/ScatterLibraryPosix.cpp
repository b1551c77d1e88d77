// Loading the shared object with dlopen and dlsym, the Linux counterpart of
// LoadLibrary and GetProcAddress.
#include <dlfcn.h>

#include "ScatterLibrary.h"

namespace korvalin {
namespace {

// The last dlopen/dlsym/dlclose error, or a placeholder.
std::string LastLoaderError() {
  // dlerror reports the error recorded since its previous call and clears it, so each failure is
  // read once; it is null when none was recorded.
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

}  // namespace

std::optional<std::string> OpenScatterLibrary(const std::string& fileName, ScatterLibrary& library) {
  // RTLD_NOW resolves every symbol at load, so an unresolved reference fails here rather than at
  // the first call.
  void* module = dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return fileName + ": dlopen failed: " + LastLoaderError();
  // The handle is stored before the lookups, so after a missing symbol CloseScatterLibrary can
  // still release it.
  library.module = module;
  library.scatter =
      reinterpret_cast<UserScatterDefinitionFunction>(dlsym(module, ScatterEntryPointName));
  library.paramNames =
      reinterpret_cast<UserParamNamesFunction>(dlsym(module, ParamNamesEntryPointName));
  if (library.scatter == nullptr) return fileName + ": no symbol named " + ScatterEntryPointName;
  if (library.paramNames == nullptr) return fileName + ": no symbol named " + ParamNamesEntryPointName;
  return std::nullopt;
}

std::optional<std::string> CloseScatterLibrary(ScatterLibrary& library) {
  if (library.module == nullptr) return std::nullopt;
  const int status = dlclose(library.module);
  // The handle is emptied whatever dlclose answered, so a second close returns nothing.
  library = ScatterLibrary{};
  if (status != 0) return "dlclose failed: " + LastLoaderError();
  return std::nullopt;
}

std::optional<HookAnswer> CallLoadUnloadHook(const ScatterLibrary&, bool) { return std::nullopt; }

}  // namespace korvalin
