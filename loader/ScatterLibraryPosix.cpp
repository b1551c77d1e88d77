// Loading the shared object with dlopen and dlsym, the counterpart of
// LoadLibrary and GetProcAddress.
#include <dlfcn.h>

#include "ScatterLibrary.h"

namespace korvalin {
namespace {

// The last dynamic-loader message, or a plain phrase if there is none.
std::string LoaderMessage() {
  const char* message = dlerror();
  return message != nullptr ? message : "unknown error";
}

}  // namespace

std::variant<ScatterLibrary, std::string> OpenScatterLibrary(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) return path + ": cannot load the library: " + LoaderMessage();
  auto* scatter =
      reinterpret_cast<UserScatterDefinitionFunction>(dlsym(module, ScatterEntryPointName));
  auto* paramNames =
      reinterpret_cast<UserParamNamesFunction>(dlsym(module, ParamNamesEntryPointName));
  if (scatter == nullptr || paramNames == nullptr) {
    dlclose(module);
    return MissingEntryPointsMessage(path, scatter != nullptr, paramNames != nullptr);
  }
  return ScatterLibrary{path, module, scatter, paramNames};
}

std::optional<std::string> CloseScatterLibrary(ScatterLibrary& library) {
  if (library.module == nullptr) return std::nullopt;
  const int status = dlclose(library.module);
  library = ScatterLibrary{};
  if (status != 0) return "cannot release the library: " + LoaderMessage();
  return std::nullopt;
}

std::optional<HookAnswer> CallLoadUnloadHook(const ScatterLibrary&, bool) { return std::nullopt; }

}  // namespace korvalin
