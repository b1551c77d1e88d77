/*
 * Builds table file paths with the library's own formatter, checks directory texts before they
 * reach it, and writes tables as raw binary files of TableFileBytes each. WriteScatterTableSet
 * first creates DIR/QVX. It then writes each of the TableCount files in row order through
 * TableFilePath and WriteScatterTableFile, stopping at the first failure and leaving the files
 * written before it in place.
 */
#include "storage/TableSetFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "tables/TableFileName.h"

namespace korvalin {

std::optional<std::string> TableFilePath(const std::string& directory, int tableNumber) {
  // Checked before formatting; FormatTablePath can still refuse the text, which also gives
  // nothing.
  if (directory.size() > MaxDirectoryLength) return std::nullopt;
  char path[PathBufferBytes];
  if (!FormatTablePath(directory.c_str(), tableNumber, path)) return std::nullopt;
  return std::string(path);
}

bool IsPathSeparator(char c) {
#if defined(_WIN32)
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

ToolStatus CheckTableDirectoryText(const std::string& directory) {
  if (directory.size() > MaxDirectoryLength)
    return ToolError{directory + ": the directory text is " + std::to_string(directory.size()) +
                     " characters long; the library takes at most " +
                     std::to_string(MaxDirectoryLength)};
  // An empty text passes this check, while "dir/" fails it.
  if (!directory.empty() && IsPathSeparator(directory.back()))
    return ToolError{
        directory +
        ": give the table directory without a trailing separator; the library adds its own"};
  return Done{};
}

std::vector<ScatterTable> MakeEmptyTableSet() { return std::vector<ScatterTable>(TableCount); }

ToolStatus WriteScatterTableFile(const std::string& path, const ScatterTable& table) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return ToolError{path + ": cannot create: " + std::strerror(errno)};
  const bool written = std::fwrite(&table, TableFileBytes, 1, file) == 1;
  // fclose is checked too, since buffered bytes may only fail to reach the disk when they are
  // flushed at close.
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) return ToolError{path + ": write failed"};
  return Done{};
}

ToolStatus WriteScatterTableSet(const std::string& directory,
                                const std::vector<ScatterTable>& tables) {
  // A wrong count fails before anything is created on disk.
  if (tables.size() != static_cast<std::size_t>(TableCount))
    return ToolError{"a table set holds " + std::to_string(TableCount) + " tables"};
  std::error_code error;
  // create_directories also succeeds when DIR/QVX already exists, so files already in it are
  // overwritten in place.
  std::filesystem::create_directories(std::filesystem::path(directory) / "QVX", error);
  if (error) return ToolError{directory + "/QVX: cannot create: " + error.message()};
  for (int row = 0; row < TableCount; ++row) {
    const auto path = TableFilePath(directory, TableNumberOfRow(row));
    if (!path)
      return ToolError{directory + ": directory name too long for the library (at most " +
                       std::to_string(MaxDirectoryLength) + " characters)"};
    if (ToolStatus written = WriteScatterTableFile(*path, tables[row]); !written) return written;
  }
  return Done{};
}

}  // namespace korvalin
