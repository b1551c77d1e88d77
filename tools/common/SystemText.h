// Text in the encoding the system gives names in, as UTF-8, one source file
// per platform. On Windows a program's command line and the names it gets
// are in the ANSI code page (e.g. Windows-1252, where "é" is the byte 0xE9);
// on Linux names are bytes, most often UTF-8, in no declared encoding.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace korvalin {

// BYTES read in the ANSI code page, as UTF-8, on Windows; nothing elsewhere,
// or where BYTES are not text of that code page.
std::optional<std::string> SystemTextAsUtf8(std::string_view bytes);

}  // namespace korvalin
