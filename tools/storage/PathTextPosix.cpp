// Names on Linux and other POSIX systems: the path's own bytes.
#include "storage/PathText.h"

namespace korvalin {

std::string PathText(const std::filesystem::path& path) { return path.string(); }

}  // namespace korvalin
