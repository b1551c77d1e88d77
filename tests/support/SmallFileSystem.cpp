/*
 * Mounts a tmpfs of the given size over a temporary folder when running as root, and otherwise
 * records why not.
 */
#include "support/SmallFileSystem.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace korvalin::testing {

SmallFileSystem::SmallFileSystem(std::size_t bytes) {
  if (geteuid() != 0) {
    whyNot_ = "only root may mount a small file system to fill";
    return;
  }
  const std::string options = "size=" + std::to_string(bytes);
  // A failed mount leaves whyNot_ non-empty, so mounted() is false.
  if (mount("tmpfs", folder_.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
    whyNot_ = "cannot mount a tmpfs: " + std::string(std::strerror(errno));
}

SmallFileSystem::~SmallFileSystem() {
  // A detached unmount succeeds even while files are open, before folder_ is removed.
  if (mounted()) umount2(folder_.path().c_str(), MNT_DETACH);
}

}  // namespace korvalin::testing
