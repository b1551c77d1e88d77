#include "support/OrdinaryUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace korvalin::testing {
namespace {

// The user and group nobody on Debian.
constexpr uid_t Nobody = 65534;
constexpr gid_t NoGroup = 65534;
// The child's exit status when it could not give up root.
constexpr int CouldNotDropRoot = 3;

}  // namespace

void AsAnOrdinaryUser(const std::function<void()>& checks) {
  if (geteuid() != 0) {
    checks();
    return;
  }
  std::fflush(stdout);
  const pid_t child = fork();
  ASSERT_GE(child, 0) << "cannot fork";
  if (child == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(NoGroup) != 0 || setuid(Nobody) != 0)
      _exit(CouldNotDropRoot);
    checks();
    std::fflush(stdout);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the checks run as nobody ended abnormally";
  ASSERT_NE(WEXITSTATUS(status), CouldNotDropRoot) << "cannot run as nobody";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the checks run as nobody failed (above)";
}

}  // namespace korvalin::testing
