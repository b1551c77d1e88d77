// Checks that need file permissions to hold, as they do for every user but
// root: as root they run in a child process that has become the user nobody.
#pragma once

#include <functional>

namespace korvalin::testing {

// Runs CHECKS here, or, when this process is root, in a child process running
// as nobody (uid and gid 65534, no supplementary groups); a failure there
// fails the calling test. What CHECKS reach must be open to that user.
void AsAnOrdinaryUser(const std::function<void()>& checks);

}  // namespace korvalin::testing
