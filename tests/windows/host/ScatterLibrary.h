// The scattering library as a host holds it: loaded by file name, its two entry
// points found by name, released at the end. The only part of the case host
// that differs between Windows and Linux.
#pragma once

#include <optional>
#include <string>

#include "host/EntryPoints.h"

namespace korvalin {

struct ScatterLibrary {
  void* module = nullptr;  // the HMODULE on Windows, the dlopen handle on Linux
  UserScatterDefinitionFunction scatter = nullptr;
  UserParamNamesFunction paramNames = nullptr;
};

// Loads the library by file name (LoadLibrary or dlopen) and finds both entry
// points by name. An error message if either step fails.
std::optional<std::string> OpenScatterLibrary(const std::string& fileName, ScatterLibrary& library);

// Releases the library (FreeLibrary or dlclose). An error message if that fails.
std::optional<std::string> CloseScatterLibrary(ScatterLibrary& library);

// What the library's load/unload hook answers to a reason the loader sends
// while it is loaded, DLL_THREAD_ATTACH or DLL_THREAD_DETACH. Nothing where the
// platform's libraries have no such hook.
struct HookAnswer {
  int reason;
  int result;
};
std::optional<HookAnswer> CallLoadUnloadHook(const ScatterLibrary& library, bool threadAttach);

}  // namespace korvalin
