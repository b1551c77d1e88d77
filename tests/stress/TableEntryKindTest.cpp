// Whatever stands at a table's name, `korvalin tables check` says what the
// built library does with it, and the library answers at once: each kind of
// entry in place of table 203, the library loaded through the loader in a
// fresh process (a FIFO must not block its load) beside check's verdict.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "ScatterLibrary.h"
#include "storage/TableSetFiles.h"
#include "support/CommandRun.h"
#include "support/HostDataArray.h"
#include "support/LibraryInstance.h"
#include "support/TemporaryDirectory.h"
#include "support/TestTableSets.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

constexpr int Table = 203;
constexpr auto MaxLoadTime = std::chrono::seconds(10);  // far beyond a load of 4.4 MB

// What the library did with the set, from its first call in a fresh process.
enum class LibraryAnswer { Loaded, Refused, Blocked, Crashed };

const char* NameOf(LibraryAnswer answer) {
  switch (answer) {
    case LibraryAnswer::Loaded:
      return "loaded";
    case LibraryAnswer::Refused:
      return "refused";
    case LibraryAnswer::Blocked:
      return "blocked";
    case LibraryAnswer::Crashed:
      break;
  }
  return "crashed";
}

// The built module opened through the loader in a child process and called
// once on DIRECTORY; a child still in the call after MaxLoadTime is blocked.
LibraryAnswer FirstCallOfAFreshLibrary(const std::string& directory) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    auto opened = OpenScatterLibrary(testing::BuiltModulePath());
    if (!std::holds_alternative<ScatterLibrary>(opened)) _exit(3);
    testing::HostDataArray data;
    data.SetDirectory(directory);
    _exit(std::get<ScatterLibrary>(opened).scatter(data.data()) == 0 ? 0 : 1);
  }
  const auto deadline = std::chrono::steady_clock::now() + MaxLoadTime;
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      return LibraryAnswer::Blocked;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!WIFEXITED(status)) return LibraryAnswer::Crashed;
  if (WEXITSTATUS(status) == 0) return LibraryAnswer::Loaded;
  return WEXITSTATUS(status) == 1 ? LibraryAnswer::Refused : LibraryAnswer::Crashed;
}

// A socket bound at PATH, left open until the test's process ends.
void BindSocketAt(const std::string& path) {
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listening, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
      << std::strerror(errno);
}

struct EntryCase {
  const char* name;
  std::function<void(const std::string& table, const std::string& elsewhere)> place;
  bool loads;
  const char* severity;  // of check's line for the table, or "" for none
  std::string message;   // the text after "SEVERITY: FILE: "
};

TEST(TableEntryKinds, CheckSaysWhatTheLibraryDoesWithEachKindOfEntry) {
  const std::string refused = "; the library refuses the set without reading it";
  const auto zeros = [](const std::string& path) {
    std::ofstream(path, std::ios::binary) << std::string(TableFileBytes, '\0');
  };
  const EntryCase cases[] = {
      {"a FIFO", [](const std::string& t, const std::string&) { ASSERT_EQ(mkfifo(t.c_str(), 0644), 0); },
       false, "error", "a FIFO (named pipe), not a regular file" + refused},
      {"a link to /dev/zero",
       [](const std::string& t, const std::string&) { fs::create_symlink("/dev/zero", t); }, false,
       "error", "a symbolic link to /dev/zero, a character device, not a regular file" + refused},
      {"a socket", [](const std::string& t, const std::string&) { BindSocketAt(t); }, false,
       "error", "a socket, not a regular file" + refused},
      {"a folder", [](const std::string& t, const std::string&) { fs::create_directory(t); },
       false, "error", "a folder, not a regular file" + refused},
      {"a link to nothing",
       [](const std::string& t, const std::string& e) { fs::create_symlink(e + "/none.bin", t); },
       false, "error", "which leads to nothing; the library refuses the set"},
      {"an empty file", [](const std::string& t, const std::string&) { std::ofstream{t}; }, false,
       "error", "holds 0 bytes; the library needs 125000"},
      {"a link to a sound file",
       [](const std::string& t, const std::string& e) {
         fs::copy_file(*TableFilePath(e, 101), e + "/table.bin");
         fs::create_symlink(e + "/table.bin", t);
       },
       true, "note", "; the library reads the file it leads to"},
      {"all zeros", [=](const std::string& t, const std::string&) { zeros(t); }, true, "warning",
       "table 203 holds only zeros: every ray at this node goes straight through"},
      {"a link to a file of zeros",
       [=](const std::string& t, const std::string& e) {
         zeros(e + "/zeros.bin");
         fs::create_symlink(e + "/zeros.bin", t);
       },
       true, "warning", "table 203 holds only zeros"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const testing::TemporaryDirectory set;
    const testing::TemporaryDirectory elsewhere;
    testing::WriteTableSet(set.path(), testing::UniformTableSet(testing::FixedAngleTable(10.0)));
    testing::WriteTableSet(elsewhere.path(), testing::UniformTableSet(testing::FixedAngleTable(10.0)));
    const std::string table = *TableFilePath(set.path(), Table);
    fs::remove(table);
    c.place(table, elsewhere.path());

    const LibraryAnswer library = FirstCallOfAFreshLibrary(set.path());
    const auto text = testing::RunKorvalin({"tables", "check", set.path()});
    const auto json = testing::RunKorvalin({"tables", "check", "--json", set.path()});
    const auto document = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_FALSE(document.is_discarded()) << json.Output();

    EXPECT_EQ(NameOf(library), std::string(c.loads ? "loaded" : "refused"));
    EXPECT_EQ(document["loads"], library == LibraryAnswer::Loaded) << json.out;
    EXPECT_EQ(text.exitStatus, library == LibraryAnswer::Loaded ? 0 : 1);
    const std::string head = std::string(c.severity) + ": " + table + ": ";
    const auto at = text.out.find(head);
    ASSERT_NE(at, std::string::npos) << text.out;
    EXPECT_NE(text.out.substr(at, text.out.find('\n', at) - at).find(c.message), std::string::npos)
        << text.out;
    EXPECT_EQ(document["errors"], c.loads ? 0 : 1) << json.out;
  }
}

}  // namespace
}  // namespace korvalin
