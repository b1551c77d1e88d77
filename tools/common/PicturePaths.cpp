/*
 * Builds the name of one picture of several from a --png path: "-" and a tag go before a .png
 * extension matched in any case, and the extension is appended when the path has none.
 */
#include "common/PicturePaths.h"

#include <algorithm>
#include <cctype>

#include "storage/TableSetFiles.h"

namespace korvalin {
namespace {

constexpr char PictureExtension[] = ".png";

// True when the last part of `path` ends in .png, in any case.
bool EndsInPictureExtension(const std::string& path) {
  const std::string extension = PictureExtension;
  if (path.size() <= extension.size()) return false;
  const std::string end = path.substr(path.size() - extension.size());
  // A separator just before ".png" means the last part is only the extension, so "out/.png" counts
  // as having none and gets "-tag.png" added.
  if (IsPathSeparator(path[path.size() - extension.size() - 1])) return false;
  // Only the path's characters are lowered, because PictureExtension is already lower case.
  return std::equal(end.begin(), end.end(), extension.begin(),
                    [](char a, char b) { return std::tolower(a) == b; });
}

}  // namespace

std::string PicturePathOf(const std::string& path, const std::string& which) {
  if (!EndsInPictureExtension(path)) return path + "-" + which + PictureExtension;
  const std::size_t stem = path.size() - std::string(PictureExtension).size();
  // The path's own extension is kept as written, so "fit.PNG" with "10-0" gives "fit-10-0.PNG".
  return path.substr(0, stem) + "-" + which + path.substr(stem);
}

}  // namespace korvalin
