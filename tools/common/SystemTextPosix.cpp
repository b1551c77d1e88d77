// Names on Linux and other POSIX systems are bytes in no declared encoding.
#include "common/SystemText.h"

namespace korvalin {

std::optional<std::string> SystemTextAsUtf8(std::string_view /*bytes*/) { return std::nullopt; }

}  // namespace korvalin
