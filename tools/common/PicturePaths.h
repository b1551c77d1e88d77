// The names of the pictures a command writes from one --png FILE: FILE itself
// for one picture; for several, FILE with "-" and what tells them apart before
// its extension ("fit.png" gives "fit-10-0.png"; "fit" gives "fit-10-0.png").
#pragma once

#include <string>

namespace korvalin {

// `path` with "-" and `which` before its .png extension; with the extension
// added when `path` has none.
std::string PicturePathOf(const std::string& path, const std::string& which);

}  // namespace korvalin
