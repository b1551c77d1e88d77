// A set's folder read on POSIX systems: the library's folder descriptor, each
// file opened relative to it (openat) without waiting (O_NONBLOCK), its kind
// taken from the open file (fstat), and only a regular file read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "storage/SetFolderNames.h"
#include "storage/SetSnapshot.h"
#include "storage/TableSetFiles.h"
#include "tables/TableFileName.h"
#include "tables/TableFolder.h"

namespace korvalin {
namespace {

// The library opens a table with these flags: read only, and without waiting
// for a FIFO's writer or a device.
constexpr int EntryOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC;

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int value) : value_(value) {}
  ~Descriptor() {
    if (value_ >= 0) ::close(value_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return value_; }

 private:
  int value_;
};

int OpenInFolder(int folder, const std::string& name) {
  int descriptor = -1;
  do descriptor = ::openat(folder, name.c_str(), EntryOpenFlags);
  while (descriptor < 0 && errno == EINTR);
  return descriptor;
}

// The kind of an entry by its mode bits.
TableEntryKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return TableEntryKind::RegularFile;
  if (S_ISDIR(mode)) return TableEntryKind::Folder;
  if (S_ISFIFO(mode)) return TableEntryKind::Fifo;
  if (S_ISCHR(mode)) return TableEntryKind::CharacterDevice;
  if (S_ISBLK(mode)) return TableEntryKind::BlockDevice;
  if (S_ISSOCK(mode)) return TableEntryKind::Socket;
  return TableEntryKind::Other;
}

// Where the symbolic link NAME in the folder points; empty if NAME is no link.
std::string LinkTarget(int folder, const std::string& name) {
  struct stat status;
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(status.st_mode))
    return std::string();
  char target[4096];
  const ssize_t length = ::readlinkat(folder, name.c_str(), target, sizeof target);
  if (length <= 0) return "?";
  return std::string(target, static_cast<std::size_t>(length));
}

// Reads up to LIMIT bytes of an open file into BUFFER, across short and
// interrupted reads; the number read, or -1 at an error.
long long ReadUpTo(int descriptor, unsigned char* buffer, std::size_t limit) {
  std::size_t done = 0;
  while (done < limit) {
    const ssize_t got = ::read(descriptor, buffer + done, limit - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<long long>(done);
}

// Reads the table file of ENTRY in the folder, as the library does.
void ReadEntry(int folder, TableEntry& entry) {
  const std::string name = TableFileName(entry.tableNumber);
  entry.linkTarget = LinkTarget(folder, name);
  const Descriptor file(OpenInFolder(folder, name));
  if (file.get() < 0) {
    const int openError = errno;
    entry.kind = openError == ENOENT ? TableEntryKind::Missing : TableEntryKind::Unopenable;
    entry.error = std::strerror(openError);
    // What cannot be opened at all may still say what it is (a socket).
    struct stat status;
    if (openError != ENOENT && ::fstatat(folder, name.c_str(), &status, 0) == 0 &&
        !S_ISREG(status.st_mode))
      entry.kind = KindOfMode(status.st_mode);
    return;
  }
  struct stat status;
  if (::fstat(file.get(), &status) != 0) {
    entry.kind = TableEntryKind::Unopenable;
    entry.error = std::strerror(errno);
    return;
  }
  entry.kind = KindOfMode(status.st_mode);
  if (entry.kind != TableEntryKind::RegularFile) return;
  entry.bytes = static_cast<std::uintmax_t>(status.st_size);
  const long long got =
      ReadUpTo(file.get(), reinterpret_cast<unsigned char*>(&entry.table), TableFileBytes);
  if (got < 0) {
    entry.error = std::strerror(errno);
    return;
  }
  entry.read = got == static_cast<long long>(TableFileBytes);
  if (!entry.read) std::memset(&entry.table, 0, sizeof entry.table);
}

// Reads the record file in the folder; its path is PATH.
SetRecordFile ReadRecordInFolder(int folder, const std::string& path) {
  SetRecordFile record;
  record.path = path;
  const Descriptor file(OpenInFolder(folder, RecordFileName));
  if (file.get() < 0 && errno == ENOENT) return record;
  record.present = true;
  struct stat status;
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0) {
    record.unreadable = std::strerror(errno);
    return record;
  }
  if (!S_ISREG(status.st_mode)) {
    record.unreadable = DescribeEntryKind(KindOfMode(status.st_mode)) + ", not a file";
    return record;
  }
  if (static_cast<std::uintmax_t>(status.st_size) > MaxRecordBytes) {
    record.unreadable =
        fmt::format("{} bytes, far more than a record holds", static_cast<long long>(status.st_size));
    return record;
  }
  std::string text(MaxRecordBytes, '\0');
  const long long got =
      ReadUpTo(file.get(), reinterpret_cast<unsigned char*>(text.data()), text.size());
  if (got < 0) {
    record.unreadable = "cannot read it";
    return record;
  }
  text.resize(static_cast<std::size_t>(got));
  record.reading = ReadRecordText(text);
  return record;
}

// Whether the folder held is the one now at PATH: the same file system and file number.
bool IsStillAt(int folder, const std::string& path) {
  struct stat held;
  struct stat now;
  return ::fstat(folder, &held) == 0 && ::stat(path.c_str(), &now) == 0 &&
         held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

}  // namespace

FolderReading ReadSetFolderOnce(const std::string& directory,
                                const std::function<void()>& whileHeld) {
  FolderReading reading;
  reading.snapshot.directory = directory;
  char folderPath[PathBufferBytes];
  if (!FormatTableFolderPath(directory.c_str(), folderPath)) {
    reading.openError = "the directory text is too long for the library";
    return reading;
  }
  TableFolder folder;
  if (!OpenTableFolder(folderPath, folder)) {
    reading.openError = fmt::format("{}: cannot open the set's folder: {}", folderPath,
                                    std::strerror(errno));
    return reading;
  }
  const int held = static_cast<int>(folder.handle);
  for (int row = 0; row < TableCount; ++row) {
    TableEntry entry;
    entry.tableNumber = TableNumberOfRow(row);
    entry.path = *TableFilePath(directory, entry.tableNumber);
    ReadEntry(held, entry);
    reading.snapshot.entries.push_back(std::move(entry));
  }
  reading.snapshot.record = ReadRecordInFolder(held, RecordFilePath(directory));
  if (whileHeld) whileHeld();
  reading.stillInPlace = IsStillAt(held, folderPath);
  CloseTableFolder(folder);
  return reading;
}

}  // namespace korvalin
