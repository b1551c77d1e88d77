#include "storage/FileReplacement.h"

#include <filesystem>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "storage/DurableFiles.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Names tried for the new file before giving up: a clash takes another writer
// of the same file choosing the same 32-bit suffix.
constexpr int NameAttempts = 10;

// The folder that holds PATH, "." for a bare file name.
std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : parent.string();
}

// Writes BYTES into a new file beside PATH; its name, or the message of why it cannot.
ToolResult<std::string> WriteBeside(const std::string& path, std::string_view bytes) {
  std::random_device device;
  std::mt19937 suffixes(device());
  std::string problem;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const std::string beside = fmt::format("{}{}{:08x}", path, NewFileMarker, suffixes());
    const ToolStatus written = WriteNewFileDurably(beside, bytes);
    if (written) return beside;
    problem = written.error();
    // A failed write leaves no file, so a file of that name is another writer's.
    std::error_code error;
    if (!fs::exists(beside, error)) break;
  }
  return ToolError{problem};
}

}  // namespace

ToolResult<FileWritten> WriteFileReplacing(const std::string& path, std::string_view bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return ToolError{"a folder of that name is in the way"};
  const FileWritten written = fs::exists(status) ? FileWritten::Replaced : FileWritten::New;

  const ToolResult<std::string> beside = WriteBeside(path, bytes);
  if (!beside) return ToolError{beside.error()};
  const std::string& newFile = *beside;
  if (const ToolStatus renamed = RenameFileReplacing(newFile, path); !renamed) {
    (void)RemoveTree(newFile);
    return ToolError{renamed.error()};
  }
  if (const ToolStatus flushed = FlushFolder(FolderOf(path)); !flushed)
    return ToolError{"written, but its name may not survive a power cut: " + flushed.error()};
  return written;
}

const char* ReplacedNote(FileWritten written) {
  return written == FileWritten::Replaced ? " (the file that was there is replaced)" : "";
}

}  // namespace korvalin
