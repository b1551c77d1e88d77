// What differs between the Windows DLL and the Linux shared object: how the
// entry points are exported and the separator in the table file names.
#pragma once

#if defined(_WIN32)
#define KORVALIN_EXPORT extern "C" __declspec(dllexport)
#else
#define KORVALIN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace korvalin {

// Sub-folder and file-name prefix of the tables, appended to the directory
// text; and its two parts, the sub-folder and the files' prefix in it.
#if defined(_WIN32)
constexpr char TableNamePrefix[] = "\\QVX\\Korvalin_48207";
constexpr char TableFolderPart[] = "\\QVX";
#else
constexpr char TableNamePrefix[] = "/QVX/Korvalin_48207";
constexpr char TableFolderPart[] = "/QVX";
#endif
constexpr char TableFilePrefix[] = "Korvalin_48207";

}  // namespace korvalin
