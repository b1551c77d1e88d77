// The scattering library loaded by path, as a host loads it: the module is
// opened at run time and both entry points are resolved by name.
#pragma once

#include <string>
#include <variant>

#include "host/EntryPoints.h"

namespace korvalin::trace {

// An opened module with its two entry points; the module stays loaded for the
// life of the process, as a host keeps it.
struct ScatterLibrary {
  std::string path;
  UserScatterDefinitionFunction scatter;
  UserParamNamesFunction paramNames;
};

// Opens the module at `path` and resolves both entry points. On failure the
// result is a message naming the path and what is wrong.
std::variant<ScatterLibrary, std::string> OpenScatterLibrary(const std::string& path);

// The caption the library gives for user parameter `number`.
std::string ParameterCaption(const ScatterLibrary& library, int number);

}  // namespace korvalin::trace
