#include "common/FileReplacement.h"

#include <filesystem>
#include <random>
#include <system_error>

#include <fmt/format.h>

#include "common/DurableFiles.h"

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
std::variant<std::string, std::string> WriteBeside(const std::string& path,
                                                   std::string_view bytes) {
  std::random_device device;
  std::mt19937 suffixes(device());
  std::string problem;
  for (int attempt = 0; attempt < NameAttempts; ++attempt) {
    const std::string beside = fmt::format("{}{}{:08x}", path, NewFileMarker, suffixes());
    const FileProblem failure = WriteNewFileDurably(beside, bytes);
    if (!failure) return std::variant<std::string, std::string>(std::in_place_index<0>, beside);
    problem = *failure;
    // A failed write leaves no file, so a file of that name is another writer's.
    std::error_code error;
    if (!fs::exists(beside, error)) break;
  }
  return std::variant<std::string, std::string>(std::in_place_index<1>, problem);
}

}  // namespace

std::variant<FileWritten, std::string> WriteFileReplacing(const std::string& path,
                                                          std::string_view bytes) {
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) return std::string("a folder of that name is in the way");
  const FileWritten written = fs::exists(status) ? FileWritten::Replaced : FileWritten::New;

  auto beside = WriteBeside(path, bytes);
  if (beside.index() == 1) return std::get<1>(beside);
  const std::string& newFile = std::get<0>(beside);
  if (const FileProblem failure = RenameFileReplacing(newFile, path)) {
    (void)RemoveTree(newFile);
    return *failure;
  }
  if (const FileProblem failure = FlushFolder(FolderOf(path)))
    return "written, but its name may not survive a power cut: " + *failure;
  return written;
}

const char* ReplacedNote(FileWritten written) {
  return written == FileWritten::Replaced ? " (the file that was there is replaced)" : "";
}

}  // namespace korvalin
