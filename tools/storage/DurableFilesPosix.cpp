// The durable file operations on Linux and other POSIX systems: open with
// O_EXCL, write, fsync, rename(2), renameat2(RENAME_EXCHANGE) and flock(2).
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fmt/format.h>

#include "storage/DurableFiles.h"

namespace korvalin {
namespace {

// The system's reason for ERROR; for a file grown past the process's
// file-size limit, that limit too.
std::string Reason(int error) {
  std::string reason = std::strerror(error);
  rlimit limit{};
  if (error == EFBIG && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    reason += fmt::format(" (the file-size limit of this process is {} bytes; see `ulimit -f`)",
                          static_cast<unsigned long long>(limit.rlim_cur));
  return reason;
}

// "PATH: cannot DOING: the system's reason for ERROR".
ToolError Failure(const std::string& path, const char* doing, int error) {
  return ToolError{fmt::format("{}: cannot {}: {}", path, doing, Reason(error))};
}

// Writes every byte, across short writes and interrupted calls; 0 or the error.
int WriteAll(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// fsync(2) of an open descriptor, repeated if interrupted; 0 or the error.
int Sync(int descriptor) {
  while (::fsync(descriptor) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// Whether PATH still names the file open as DESCRIPTOR (not removed, nor
// replaced by another of the same name).
bool IsFileOfDescriptor(const std::string& path, int descriptor) {
  struct stat named {};
  struct stat open {};
  return ::stat(path.c_str(), &named) == 0 && ::fstat(descriptor, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

}  // namespace

ToolStatus WriteNewFileDurably(const std::string& path, std::string_view bytes) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) return Failure(path, "create", errno);
  int error = WriteAll(descriptor, bytes);
  const char* doing = "write";
  if (error == 0) {
    error = Sync(descriptor);
    doing = "flush to the disk";
  }
  // A failed close can report a write that failed late (e.g. on a network file system).
  if (::close(descriptor) != 0 && error == 0) {
    error = errno;
    doing = "close";
  }
  if (error == 0) return Done{};
  ::unlink(path.c_str());
  return Failure(path, doing, error);
}

ToolStatus WriteNewFileThenRename(const std::string& newPath, const std::string& path,
                                  std::string_view bytes) {
  const int descriptor = ::open(newPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (descriptor < 0) return Failure(newPath, "create", errno);
  // Held until the rename: another program's RemoveAbandonedFile takes the lock before it removes.
  int error = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
  const char* doing = "hold";
  if (error == 0 && !IsFileOfDescriptor(newPath, descriptor)) error = ENOENT;
  if (error == 0) {
    error = WriteAll(descriptor, bytes);
    doing = "write";
  }
  if (error == 0) {
    error = Sync(descriptor);
    doing = "flush to the disk";
  }
  if (error == 0 && ::rename(newPath.c_str(), path.c_str()) != 0) {
    const int renameError = errno;
    ::unlink(newPath.c_str());
    ::close(descriptor);
    return ToolError{
        fmt::format("{}: cannot rename it to {}: {}", newPath, path, std::strerror(renameError))};
  }
  // A failed close can report a write that failed late (e.g. on a network file system);
  // after the rename the file has its name, whole as far as fsync could tell.
  if (::close(descriptor) != 0 && error == 0) return Failure(path, "close", errno);
  if (error == 0) return Done{};
  ::unlink(newPath.c_str());
  return Failure(newPath, doing, error);
}

bool RemoveAbandonedFile(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool removed = ::flock(descriptor, LOCK_EX | LOCK_NB) == 0 &&
                       IsFileOfDescriptor(path, descriptor) && ::unlink(path.c_str()) == 0;
  ::close(descriptor);
  return removed;
}

ToolStatus CreateNewFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0755) != 0) return Failure(path, "create the folder", errno);
  return Done{};
}

ToolStatus FlushFolder(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return Failure(path, "open the folder", errno);
  const int error = Sync(descriptor);
  ::close(descriptor);
  if (error != 0) return Failure(path, "flush the folder to the disk", error);
  return Done{};
}

ToolStatus RenameFileReplacing(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0)
    return ToolError{fmt::format("{}: cannot rename it to {}: {}", from, to, std::strerror(errno))};
  return Done{};
}

ToolStatus RenameFolder(const std::string& from, const std::string& to) {
  // rename(2) would replace an empty folder TO; RENAME_NOREPLACE refuses, where it exists.
#if defined(RENAME_NOREPLACE)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return Done{};
  if (errno != EINVAL && errno != ENOSYS)
    return ToolError{fmt::format("{}: cannot rename it to {}: {}", from, to, std::strerror(errno))};
#endif
  if (::access(to.c_str(), F_OK) == 0)
    return ToolError{
        fmt::format("{}: cannot rename it to {}: {}", from, to, std::strerror(EEXIST))};
  if (::rename(from.c_str(), to.c_str()) != 0)
    return ToolError{fmt::format("{}: cannot rename it to {}: {}", from, to, std::strerror(errno))};
  return Done{};
}

ToolResult<Exchange> ExchangeFolders(const std::string& a, const std::string& b) {
#if defined(RENAME_EXCHANGE)
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
    return Exchange::Done;
  // EINVAL: this file system cannot; ENOSYS: this kernel cannot.
  if (errno != EINVAL && errno != ENOSYS)
    return ToolError{fmt::format("{}: cannot swap it with {}: {}", a, b, std::strerror(errno))};
#else
  (void)a;
  (void)b;
#endif
  return Exchange::NotSupported;
}

void FailWritesBeyondFileSizeLimit() { std::signal(SIGXFSZ, SIG_IGN); }

FolderLock::FolderLock(FolderLock&& other) noexcept : handle_(other.handle_) {
  other.handle_ = NoHandle;
}

FolderLock::~FolderLock() {
  if (handle_ != NoHandle) ::close(static_cast<int>(handle_));  // closing releases the flock
}

ToolResult<FolderLock> FolderLock::Take(const std::string& folder,
                                        const std::string& /*lockName*/) {
  const int descriptor = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return Failure(folder, "open the folder", errno);
  if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) return FolderLock(descriptor);
  const int error = errno;
  ::close(descriptor);
  if (error == EWOULDBLOCK)
    return ToolError{folder +
                     ": another korvalin is writing a table set here; try again when it has ended"};
  return Failure(folder, "lock the folder", error);
}

}  // namespace korvalin
