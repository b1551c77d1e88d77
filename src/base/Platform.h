// What differs between the Windows DLL and the Linux shared object: how the
// entry points are exported and the separator in the table file names.
#pragma once

#if defined(_WIN32)
#define KORVALIN_EXPORT extern "C" __declspec(dllexport)
#else
#define KORVALIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace korvalin {

// Sub-folder and file-name prefix of the tables, appended to the directory text.
#if defined(_WIN32)
constexpr char TableNamePrefix[] = "\\QVX\\Korvalin_48207";
#else
constexpr char TableNamePrefix[] = "/QVX/Korvalin_48207";
#endif

}  // namespace korvalin
