// Loading the DLL the way the host ray tracer does: LoadLibrary, GetProcAddress.
#include <windows.h>

#include "ScatterLibrary.h"

namespace korvalin {
namespace {

// The module's entry point, as the loader calls it: the C runtime's start-up
// code, which hands every reason on to the DLL's own load/unload hook.
using ModuleEntryPoint = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);

// An exported function of the module, found by name, as the pointer type F.
template <typename F>
F FindEntryPoint(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The entry point recorded in the loaded image's PE header.
ModuleEntryPoint EntryPointOfImage(HMODULE module) {
  auto* base = reinterpret_cast<const BYTE*>(module);
  const auto* dosHeader = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* ntHeaders = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dosHeader->e_lfanew);
  const BYTE* entry = base + ntHeaders->OptionalHeader.AddressOfEntryPoint;
  return reinterpret_cast<ModuleEntryPoint>(reinterpret_cast<void*>(const_cast<BYTE*>(entry)));
}

// The system's text for an error code from GetLastError, without its line end.
std::string SystemMessage(DWORD code) {
  char buffer[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

}  // namespace

std::variant<ScatterLibrary, std::string> OpenScatterLibrary(const std::string& path) {
  HMODULE module = LoadLibraryA(path.c_str());
  if (module == nullptr)
    return path + ": cannot load the library: " + SystemMessage(GetLastError());
  auto* scatter = FindEntryPoint<UserScatterDefinitionFunction>(module, ScatterEntryPointName);
  auto* paramNames = FindEntryPoint<UserParamNamesFunction>(module, ParamNamesEntryPointName);
  if (scatter == nullptr || paramNames == nullptr) {
    FreeLibrary(module);
    return MissingEntryPointsMessage(path, scatter != nullptr, paramNames != nullptr);
  }
  return ScatterLibrary{path, module, scatter, paramNames};
}

std::optional<std::string> CloseScatterLibrary(ScatterLibrary& library) {
  if (library.module == nullptr) return std::nullopt;
  const BOOL freed = FreeLibrary(static_cast<HMODULE>(library.module));
  library = ScatterLibrary{};
  if (!freed) return "cannot release the library: " + SystemMessage(GetLastError());
  return std::nullopt;
}

std::optional<HookAnswer> CallLoadUnloadHook(const ScatterLibrary& library, bool threadAttach) {
  const DWORD reason = threadAttach ? DLL_THREAD_ATTACH : DLL_THREAD_DETACH;
  HMODULE module = static_cast<HMODULE>(library.module);
  const BOOL result = EntryPointOfImage(module)(module, reason, nullptr);
  return HookAnswer{static_cast<int>(reason), static_cast<int>(result)};
}

}  // namespace korvalin
