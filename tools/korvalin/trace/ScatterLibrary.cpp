#include "korvalin/trace/ScatterLibrary.h"

#include <dlfcn.h>

#include <vector>

namespace korvalin::trace {
namespace {

// Bytes offered for a caption: far more than the longest caption the host allows.
constexpr std::size_t CaptionBufferBytes = 256;

// The last dynamic-loader message, or a plain phrase if there is none.
std::string LoaderMessage() {
  const char* message = dlerror();
  return message != nullptr ? message : "unknown error";
}

}  // namespace

std::variant<ScatterLibrary, std::string> OpenScatterLibrary(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return path + ": cannot load the library: " + LoaderMessage();

  void* scatter = dlsym(handle, ScatterEntryPointName);
  void* paramNames = dlsym(handle, ParamNamesEntryPointName);
  std::string missing;
  if (scatter == nullptr) missing += std::string(" ") + ScatterEntryPointName;
  if (paramNames == nullptr) missing += std::string(" ") + ParamNamesEntryPointName;
  if (!missing.empty()) {
    dlclose(handle);
    return path + ": not a scattering library: it does not export" + missing;
  }
  return ScatterLibrary{path, reinterpret_cast<UserScatterDefinitionFunction>(scatter),
                        reinterpret_cast<UserParamNamesFunction>(paramNames)};
}

std::string ParameterCaption(const ScatterLibrary& library, int number) {
  std::vector<char> buffer(CaptionBufferBytes, '\0');
  buffer[0] = static_cast<char>(number);
  library.paramNames(buffer.data());
  buffer.back() = '\0';
  return std::string(buffer.data());
}

}  // namespace korvalin::trace
