// The scattering library loaded by file name, as the host ray tracer loads it:
// the module is opened at run time (LoadLibrary on Windows, dlopen elsewhere)
// and both entry points are found by name. The trace of `korvalin` and the
// Windows case host both load the library through this module; only the file
// for the platform differs.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "base/EntryPoints.h"

namespace korvalin {

// An opened module with its two entry points.
struct ScatterLibrary {
  std::string path;
  void* module = nullptr;  // the HMODULE on Windows, the dlopen handle elsewhere
  UserScatterDefinitionFunction scatter = nullptr;
  UserParamNamesFunction paramNames = nullptr;
};

// Opens the module at `path` and finds both entry points. On failure the
// result is a message naming the path and what is wrong, and nothing stays loaded.
std::variant<ScatterLibrary, std::string> OpenScatterLibrary(const std::string& path);

// Releases the module (FreeLibrary or dlclose). A message if that fails.
std::optional<std::string> CloseScatterLibrary(ScatterLibrary& library);

// What the library's load/unload hook answers to a reason the loader sends
// while it is loaded, DLL_THREAD_ATTACH or DLL_THREAD_DETACH. Nothing where the
// platform's libraries have no such hook.
struct HookAnswer {
  int reason;
  int result;
};
std::optional<HookAnswer> CallLoadUnloadHook(const ScatterLibrary& library, bool threadAttach);

// The message of a module that lacks one or both entry points.
std::string MissingEntryPointsMessage(const std::string& path, bool hasScatter, bool hasParamNames);

}  // namespace korvalin
