#include "storage/FileReplacement.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include <fmt/format.h>

#include "storage/DurableFiles.h"
#include "storage/PathText.h"

namespace korvalin {
namespace {

namespace fs = std::filesystem;

// Names tried for the new file before giving up: a clash takes another writer
// of the same file choosing the same 32-bit suffix.
constexpr int NameAttempts = 10;

// The random suffix of a new file's name: this many hexadecimal digits.
constexpr std::size_t SuffixDigits = 8;

// The longest file name, in bytes, that the file systems korvalin writes to
// take (ext4, XFS, NTFS in UTF-16 units, which a byte never outnumbers).
constexpr std::size_t MaxFileNameBytes = 255;

// The folder that holds PATH, "." for a bare file name.
std::string FolderOf(const std::string& path) {
  const fs::path parent = fs::path(path).parent_path();
  return parent.empty() ? std::string(".") : PathText(parent);
}

// Whether BYTE continues a UTF-8 character rather than starting one.
bool ContinuesCharacter(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// What the names of the new files written beside a file named NAME start
// with: NAME and the marker, NAME cut short (never inside a character) where
// the whole name would not fit in MaxFileNameBytes.
std::string NewFilePrefix(const std::string& name) {
  const std::size_t room = MaxFileNameBytes - (sizeof NewFileMarker - 1) - SuffixDigits;
  std::size_t kept = std::min(name.size(), room);
  while (kept > 0 && kept < name.size() && ContinuesCharacter(name[kept])) --kept;
  return name.substr(0, kept) + NewFileMarker;
}

// Whether NAME is PREFIX and a suffix of SuffixDigits hexadecimal digits.
bool IsNewFileName(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + SuffixDigits || name.compare(0, prefix.size(), prefix) != 0)
    return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// Removes the new files that earlier writes of PATH, killed before they
// finished, left beside it; a write still going on keeps its file.
void RemoveAbandonedNewFiles(const std::string& path) {
  const std::string prefix = NewFilePrefix(PathText(fs::path(path).filename()));
  std::error_code error;
  std::vector<std::string> abandoned;
  for (fs::directory_iterator entry(FolderOf(path), error), end; !error && entry != end;
       entry.increment(error))
    if (IsNewFileName(PathText(entry->path().filename()), prefix))
      abandoned.push_back(PathText(entry->path()));
  for (const std::string& file : abandoned) (void)RemoveAbandonedFile(file);
}

}  // namespace

ToolResult<FileWritten> WriteFileReplacing(const std::string& path, std::string_view bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return ToolError{"a folder of that name is in the way"};
  const FileWritten written = fs::exists(status) ? FileWritten::Replaced : FileWritten::New;
  RemoveAbandonedNewFiles(path);

  const std::string prefix =
      PathText(fs::path(path).parent_path() / NewFilePrefix(PathText(fs::path(path).filename())));
  std::random_device device;
  std::mt19937 suffixes(device());
  std::string problem;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const std::string beside = fmt::format("{}{:0{}x}", prefix, suffixes(), SuffixDigits);
    const ToolStatus replaced = WriteNewFileThenRename(beside, path, bytes);
    if (replaced) {
      if (const ToolStatus flushed = FlushFolder(FolderOf(path)); !flushed)
        return ToolError{"written, but its name may not survive a power cut: " + flushed.error()};
      return written;
    }
    problem = replaced.error();
    // A failed write leaves no file, so a file of that name is another writer's.
    if (!fs::exists(beside, error)) break;
  }
  return ToolError{problem};
}

const char* ReplacedNote(FileWritten written) {
  return written == FileWritten::Replaced ? " (the file that was there is replaced)" : "";
}

}  // namespace korvalin
