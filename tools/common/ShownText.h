// Text as korvalin shows it, in its reports and in its JSON documents alike:
// valid UTF-8. A file name or a line of a file may hold bytes that are not
// UTF-8: on Windows, names in the ANSI code page ("José" with é the byte
// 0xE9), which are shown as the characters they are; elsewhere, a folder
// named on a system with another encoding, each of whose stray bytes is
// shown as \xHH, so that the text says which byte it was and every JSON
// parser takes it.
#pragma once

#include <string>
#include <string_view>

namespace korvalin {

// BYTES unchanged if they are UTF-8; else on Windows read in the ANSI code
// page; else with each byte that does not belong to a well-formed UTF-8
// character written as \x and two uppercase hexadecimal digits.
std::string ShownText(std::string_view bytes);

// ShownText of text that comes in pieces, as a stream is written: a character
// whose bytes are split between two pieces waits for the rest of its bytes.
class ShownPieces {
 public:
  // The shown text of everything given so far that is not waiting.
  std::string Add(std::string_view piece);

  // The shown text of what still waits, at the end of the stream.
  std::string Rest();

 private:
  std::string waiting_;
};

}  // namespace korvalin
