// The durable file operations on Windows: CreateFile with CREATE_NEW,
// FlushFileBuffers, MoveFileEx with MOVEFILE_WRITE_THROUGH, and a lock file
// opened without sharing and deleted on close. Paths are in the ANSI code page,
// as the library's own fopen takes them.
#include <windows.h>

#include <algorithm>

#include <fmt/format.h>

#include "storage/DurableFiles.h"

namespace korvalin {
namespace {

// The largest piece WriteFile takes in one call.
constexpr std::size_t MaxWriteBytes = 1u << 30;

// How long a rename waits for a program that holds the folder, or a file in
// it, to let go, and how often it tries meanwhile. A host holds the set's
// folder, without sharing its deletion, for the few milliseconds its load takes.
constexpr ULONGLONG InUseWaitMilliseconds = 5000;
constexpr DWORD InUseRetryMilliseconds = 5;

// The system's text for an error code from GetLastError, without its line end.
std::string SystemMessage(DWORD code) {
  char buffer[512] = {};
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, code, 0, buffer, sizeof buffer, nullptr);
  std::string text(buffer, length);
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "error " + std::to_string(code);
  return text;
}

// Whether CODE is how Windows refuses to rename what another program has open.
bool IsInUse(DWORD code) {
  return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ||
         code == ERROR_LOCK_VIOLATION;
}

// The reason for CODE, saying what it most likely means when a file or a
// folder is renamed: Windows refuses to rename what another program has open.
std::string RenameReason(DWORD code) {
  if (IsInUse(code))
    return SystemMessage(code) +
           " (in use: another program has it, or a file in it, open, or it is a program's "
           "current folder; close that program and try again)";
  return SystemMessage(code);
}

// "PATH: cannot DOING: the system's reason for CODE".
ToolError Failure(const std::string& path, const char* doing, DWORD code) {
  return ToolError{fmt::format("{}: cannot {}: {}", path, doing, SystemMessage(code))};
}

// Writes every byte; 0 or the error code.
DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min(bytes.size(), MaxWriteBytes));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), piece, &written, nullptr)) return GetLastError();
    bytes.remove_prefix(written);
  }
  return 0;
}

// MoveFileEx with FLAGS and MOVEFILE_WRITE_THROUGH: back only once the new
// name is on the disk. Tried again while what it renames is in use, for
// InUseWaitMilliseconds at most.
ToolStatus Move(const std::string& from, const std::string& to, DWORD flags) {
  const ULONGLONG deadline = GetTickCount64() + InUseWaitMilliseconds;
  for (;;) {
    if (MoveFileExA(from.c_str(), to.c_str(), flags | MOVEFILE_WRITE_THROUGH)) return Done{};
    const DWORD code = GetLastError();
    if (!IsInUse(code) || GetTickCount64() >= deadline)
      return ToolError{fmt::format("{}: cannot rename it to {}: {}", from, to, RenameReason(code))};
    Sleep(InUseRetryMilliseconds);
  }
}

}  // namespace

ToolStatus WriteNewFileDurably(const std::string& path, std::string_view bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Failure(path, "create", GetLastError());
  DWORD error = WriteAll(file, bytes);
  const char* doing = "write";
  if (error == 0 && !FlushFileBuffers(file)) {
    error = GetLastError();
    doing = "flush to the disk";
  }
  if (!CloseHandle(file) && error == 0) {
    error = GetLastError();
    doing = "close";
  }
  if (error == 0) return Done{};
  DeleteFileA(path.c_str());
  return Failure(path, doing, error);
}

// The new file is open without sharing while it is written, so that another
// program's RemoveAbandonedFile cannot delete it; it is closed just before
// its rename, since Windows renames no file that a program holds so.
ToolStatus WriteNewFileThenRename(const std::string& newPath, const std::string& path,
                                  std::string_view bytes) {
  if (ToolStatus written = WriteNewFileDurably(newPath, bytes); !written) return written;
  if (ToolStatus renamed = Move(newPath, path, MOVEFILE_REPLACE_EXISTING); !renamed) {
    DeleteFileA(newPath.c_str());
    return renamed;
  }
  return Done{};
}

bool RemoveAbandonedFile(const std::string& path) { return DeleteFileA(path.c_str()) != 0; }

ToolStatus CreateNewFolder(const std::string& path) {
  if (!CreateDirectoryA(path.c_str(), nullptr))
    return Failure(path, "create the folder", GetLastError());
  return Done{};
}

ToolStatus FlushFolder(const std::string& /*path*/) { return Done{}; }

ToolStatus RenameFileReplacing(const std::string& from, const std::string& to) {
  return Move(from, to, MOVEFILE_REPLACE_EXISTING);
}

ToolStatus RenameFolder(const std::string& from, const std::string& to) {
  return Move(from, to, 0);
}

ToolResult<Exchange> ExchangeFolders(const std::string& /*a*/, const std::string& /*b*/) {
  return Exchange::NotSupported;
}

// Windows has no file-size limit that ends a program.
void FailWritesBeyondFileSizeLimit() {}

FolderLock::FolderLock(FolderLock&& other) noexcept : handle_(other.handle_) {
  other.handle_ = NoHandle;
}

FolderLock::~FolderLock() {
  if (handle_ != NoHandle) CloseHandle(reinterpret_cast<HANDLE>(handle_));  // deletes the file
}

ToolResult<FolderLock> FolderLock::Take(const std::string& folder, const std::string& lockName) {
  const std::string path = folder + "\\" + lockName;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file != INVALID_HANDLE_VALUE) return FolderLock(reinterpret_cast<std::intptr_t>(file));
  const DWORD error = GetLastError();
  if (error == ERROR_SHARING_VIOLATION)
    return ToolError{folder +
                     ": another korvalin is writing a table set here; try again when it has ended"};
  return Failure(path, "create the lock file", error);
}

}  // namespace korvalin
