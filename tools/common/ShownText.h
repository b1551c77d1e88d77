// Text as korvalin shows it, in its reports and in its JSON documents alike:
// valid UTF-8. A file name or a line of a file may hold bytes that are not
// UTF-8 (a folder named on a system with another encoding); each such byte is
// shown as \xHH, so that the text says which byte it was and every JSON
// parser takes it.
#pragma once

#include <string>
#include <string_view>

namespace korvalin {

// BYTES with each byte that does not belong to a well-formed UTF-8 character
// written as \x and two uppercase hexadecimal digits; valid text is unchanged.
std::string ShownText(std::string_view bytes);

}  // namespace korvalin
