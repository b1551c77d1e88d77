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

}  // namespace

std::optional<std::string> OpenScatterLibrary(const std::string& fileName, ScatterLibrary& library) {
  HMODULE module = LoadLibraryA(fileName.c_str());
  if (module == nullptr)
    return fileName + ": LoadLibrary failed with error " + std::to_string(GetLastError());
  library.module = module;
  library.scatter = FindEntryPoint<UserScatterDefinitionFunction>(module, ScatterEntryPointName);
  library.paramNames = FindEntryPoint<UserParamNamesFunction>(module, ParamNamesEntryPointName);
  if (library.scatter == nullptr) return fileName + ": no export named " + ScatterEntryPointName;
  if (library.paramNames == nullptr) return fileName + ": no export named " + ParamNamesEntryPointName;
  return std::nullopt;
}

std::optional<std::string> CloseScatterLibrary(ScatterLibrary& library) {
  if (library.module == nullptr) return std::nullopt;
  const BOOL freed = FreeLibrary(static_cast<HMODULE>(library.module));
  library = ScatterLibrary{};
  if (!freed) return "FreeLibrary failed with error " + std::to_string(GetLastError());
  return std::nullopt;
}

std::optional<HookAnswer> CallLoadUnloadHook(const ScatterLibrary& library, bool threadAttach) {
  const DWORD reason = threadAttach ? DLL_THREAD_ATTACH : DLL_THREAD_DETACH;
  HMODULE module = static_cast<HMODULE>(library.module);
  const BOOL result = EntryPointOfImage(module)(module, reason, nullptr);
  return HookAnswer{static_cast<int>(reason), static_cast<int>(result)};
}

}  // namespace korvalin
