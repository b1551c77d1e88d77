// A path as korvalin holds it: text in the encoding the system gives names
// in, one source file per platform. On Windows that is the ANSI code page, as
// the command line comes and as the library's own fopen takes a set's folder;
// std::filesystem's string() would give UTF-8 there, so that a folder such as
// C:\Users\José would no longer be the one named. Elsewhere, names are bytes.
#pragma once

#include <filesystem>
#include <string>

namespace korvalin {

// PATH as text, in the encoding the command line and the system's file
// functions use.
std::string PathText(const std::filesystem::path& path);

}  // namespace korvalin
