// What `tables make` says when the storage itself stands in its way: a
// file-size limit, an old set the user made read-only (one the user may make
// writable again, and one of another user), and a link to nothing given as
// the folder. Each is one or two lines naming the file and the cause; none
// loses the old set or holds up a later make, and `check` names each leftover
// for what it is.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "storage/SetFolderNames.h"
#include "support/CommandRun.h"
#include "support/FolderDigest.h"
#include "support/TemporaryDirectory.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;
using testing::RunKorvalinShellThrough;

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

// Runs korvalin as another user; root may write anywhere, so the cases that
// need a user who may not run as nobody when the test runs as root.
std::string AsUser() {
  return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
}

// "tables make" of a cone of HALF degrees into DIR, replacing the set there.
std::string Make(const std::string& dir, int half) {
  return "tables make --model tophat --half-angle " + std::to_string(half) + " --replace --out " +
         Quoted(dir);
}

// Makes the set folder and its files read-only, as a user protects a set.
void MakeReadOnly(const std::string& dir) {
  const std::string command = "chmod -R a-w " + Quoted(SetFolderPath(dir));
  ASSERT_EQ(std::system(command.c_str()), 0);
}

struct RefusalCase {
  const char* name;
  // Prepares the case under a fresh folder ROOT (readable by every user) and
  // gives the folder make writes into.
  std::function<std::string(const std::string& root)> prepare;
  std::function<std::string()> runner;  // what starts korvalin
  std::function<std::string()> user;    // what starts it for the user of the folder
  int half;                             // the new set's cone
  int status;
  // What its output says and must not say; {DIR} is the folder written into,
  // {ROOT} the folder the case was prepared in.
  std::vector<std::string> says;
  std::vector<std::string> never;
  // What is left beside the set afterwards.
  std::set<std::string> left;
  bool needsRoot = false;  // another user's files: only root can make them
};

std::string Filled(std::string text, const std::string& dir, const std::string& root) {
  for (std::size_t at; (at = text.find("{DIR}")) != std::string::npos;) text.replace(at, 5, dir);
  for (std::size_t at; (at = text.find("{ROOT}")) != std::string::npos;) text.replace(at, 6, root);
  return text;
}

// Runs korvalin as the test itself runs.
std::string AsThisUser() { return std::string(); }

TEST(StorageRefusal, EachSaysWhatAndWhereInALineOrTwoAndLaterMakesWork) {
  const std::string qvx = SetFolderName();
  const RefusalCase cases[] = {
      {"a file-size limit below a table file",
       [](const std::string& root) { return root + "/set"; },
       [] { return std::string("prlimit --fsize=100000"); },
       AsThisUser,
       5,
       1,
       {"{DIR}/" + qvx + ".korvalin-new/Korvalin_48207101.bin: cannot write: File too large (the "
        "file-size limit of this process is 100000 bytes; see `ulimit -f`)"},
       {},
       {}},
      {"a read-only old set the user may make writable",
       [](const std::string& root) {
         const std::string dir = root + "/set";
         EXPECT_EQ(RunKorvalinShellThrough(AsUser(), Make(dir, 5)).exitStatus, 0);
         MakeReadOnly(dir);
         return dir;
       },
       AsUser,
       AsUser,
       10,
       0,
       {"replaced the set that was there: tophat --half-angle 5"},
       {"could not be removed", "cannot remove"},
       {qvx}},
      {"a read-only old set of another user",
       [](const std::string& root) {
         const std::string dir = root + "/set";
         EXPECT_EQ(RunKorvalinShellThrough("", Make(dir, 5)).exitStatus, 0);
         MakeReadOnly(dir);
         const std::string command = "chown 65534:65534 " + Quoted(dir);
         EXPECT_EQ(std::system(command.c_str()), 0);
         return dir;
       },
       AsUser,
       AsUser,
       10,
       0,
       {"replaced the set that was there: tophat --half-angle 5",
        "the old set could not be removed (the next make removes it): {DIR}/" + qvx +
            ".korvalin-new: cannot remove: Permission denied; it is kept as {DIR}/" + qvx +
            ".korvalin-old"},
       {},
       {qvx, qvx + ".korvalin-old"},
       true},
      {"a symbolic link to nothing as the folder",
       [](const std::string& root) {
         fs::create_directory_symlink(root + "/missing", root + "/link");
         return root + "/link";
       },
       AsThisUser,
       AsThisUser,
       5,
       1,
       {"{DIR}: a symbolic link to {ROOT}/missing, which does not exist: make that folder first, "
        "or give the folder itself"},
       {"File exists"},
       {}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.needsRoot || !AsUser().empty()) && geteuid() == 0 &&
        std::system("setpriv --version >/dev/null 2>&1") != 0)
      GTEST_SKIP() << "setpriv is missing to run as another user";
    if (c.needsRoot && geteuid() != 0) continue;  // only root makes another user's files
    const testing::TemporaryDirectory root;
    fs::permissions(root.path(), fs::perms::all);
    const std::string dir = c.prepare(root.path());
    const testing::CommandRun run = RunKorvalinShellThrough(c.runner(), Make(dir, c.half));
    EXPECT_EQ(run.exitStatus, c.status) << run.Output();
    for (const std::string& text : c.says)
      EXPECT_NE(run.Output().find(Filled(text, dir, root.path())), std::string::npos)
          << run.Output();
    for (const std::string& text : c.never)
      EXPECT_EQ(run.Output().find(text), std::string::npos) << run.Output();
    EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 2) << run.err;
    if (fs::is_directory(dir)) {
      EXPECT_EQ(testing::NamesIn(dir), c.left);
      // A later make is never held up by what is left: it writes its set.
      const testing::CommandRun later = RunKorvalinShellThrough(c.user(), Make(dir, 15));
      EXPECT_EQ(later.exitStatus, 0) << later.Output();
    }
  }
}

// An old set another user owns, read-only: make keeps it under the name of a
// replaced set, `check` names it for what it is, and the next makes set it
// aside, where no make writes, and say so each time.
TEST(StorageRefusal, AnOldSetThatCannotBeRemovedIsNamedAndSetAside) {
  if (geteuid() != 0) GTEST_SKIP() << "only root can make another user's read-only set";
  if (std::system("setpriv --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "setpriv is missing to run as another user";
  const testing::TemporaryDirectory root;
  fs::permissions(root.path(), fs::perms::all);
  const std::string dir = root.path() + "/set";
  ASSERT_EQ(RunKorvalinShellThrough("", Make(dir, 5)).exitStatus, 0);
  MakeReadOnly(dir);
  ASSERT_EQ(std::system(("chown 65534:65534 " + Quoted(dir)).c_str()), 0);
  ASSERT_EQ(RunKorvalinShellThrough(AsUser(), Make(dir, 10)).exitStatus, 0);

  const testing::CommandRun check =
      RunKorvalinShellThrough(AsUser(), "tables check " + Quoted(dir));
  EXPECT_EQ(check.exitStatus, 0) << check.Output();
  EXPECT_NE(check.out.find("note: " + OldSetFolderPath(dir) + " holds a set already replaced"),
            std::string::npos)
      << check.out;
  EXPECT_EQ(check.out.find("left unfinished"), std::string::npos) << check.out;

  const std::string aside = dir + "/" + SetFolderName() + ReplacedAsideSuffix + "1";
  const testing::CommandRun next = RunKorvalinShellThrough(AsUser(), Make(dir, 15));
  EXPECT_EQ(next.exitStatus, 0) << next.Output();
  EXPECT_NE(next.err.find(OldSetFolderPath(dir) +
                          " holds the set an earlier make had already replaced and cannot be "
                          "removed ("),
            std::string::npos)
      << next.err;
  EXPECT_NE(next.err.find("set aside as " + aside + ", which no make uses: remove it yourself"),
            std::string::npos)
      << next.err;
  const testing::CommandRun after = RunKorvalinShellThrough(AsUser(), Make(dir, 20));
  EXPECT_EQ(after.exitStatus, 0) << after.Output();
  EXPECT_NE(after.err.find(aside + " still cannot be removed ("), std::string::npos) << after.err;
  EXPECT_EQ(testing::NamesIn(dir),
            (std::set<std::string>{SetFolderName(), SetFolderName() + ReplacedAsideSuffix + "1"}));
  const testing::CommandRun named =
      RunKorvalinShellThrough(AsUser(), "tables check " + Quoted(dir));
  EXPECT_NE(named.out.find("note: " + aside + " holds a set already replaced that a make could "
                           "not remove and set aside; it is not in use: remove it yourself"),
            std::string::npos)
      << named.out;
}

}  // namespace
}  // namespace korvalin
