// A set's folder read on Windows: the library's folder handle, which keeps the
// folder from being renamed or removed while it is held, and each file opened
// by its whole path (which therefore names a file of that folder) as the
// library opens it, for binary reading with fopen. A name that holds a folder
// is not opened.
#include <windows.h>

#include <io.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fmt/format.h>

#include "storage/SetFolderNames.h"
#include "storage/SetSnapshot.h"
#include "storage/TableSetFiles.h"
#include "tables/TableFileName.h"
#include "tables/TableFolder.h"

namespace korvalin {
namespace {

// A file opened with fopen, closed when it goes out of scope.
class OpenFile {
 public:
  explicit OpenFile(const std::string& path) : file_(std::fopen(path.c_str(), "rb")) {}
  ~OpenFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

// The size of an open file in bytes.
std::uintmax_t SizeOf(std::FILE* file) {
  const long long size = _filelengthi64(_fileno(file));
  return size < 0 ? 0 : static_cast<std::uintmax_t>(size);
}

// Whether the error of the last call means that nothing stands at the name.
bool IsNotFound(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }

// Reads the table file of ENTRY by its whole path, as the library does.
void ReadEntry(TableEntry& entry) {
  const DWORD attributes = GetFileAttributesA(entry.path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD code = GetLastError();
    entry.kind = IsNotFound(code) ? TableEntryKind::Missing : TableEntryKind::Unopenable;
    entry.error = IsNotFound(code) ? "No such file or directory" : "cannot be opened";
    return;
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    entry.kind = TableEntryKind::Folder;
    return;
  }
  const OpenFile file(entry.path);
  if (file.get() == nullptr) {
    entry.kind = TableEntryKind::Unopenable;
    entry.error = std::strerror(errno);
    return;
  }
  entry.kind = TableEntryKind::RegularFile;
  entry.bytes = SizeOf(file.get());
  entry.read = std::fread(&entry.table, TableFileBytes, 1, file.get()) == 1;
  if (!entry.read) std::memset(&entry.table, 0, sizeof entry.table);
}

// Reads the record file at PATH.
SetRecordFile ReadRecordAt(const std::string& path) {
  SetRecordFile record;
  record.path = path;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES && IsNotFound(GetLastError())) return record;
  record.present = true;
  const OpenFile file(path);
  if (file.get() == nullptr) {
    record.unreadable = std::strerror(errno);
    return record;
  }
  const std::uintmax_t size = SizeOf(file.get());
  if (size > MaxRecordBytes) {
    record.unreadable = fmt::format("{} bytes, far more than a record holds", size);
    return record;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t got = std::fread(text.data(), 1, text.size(), file.get());
  if (got != text.size()) {
    record.unreadable = "cannot read it";
    return record;
  }
  record.reading = ReadRecordText(text);
  return record;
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
  const DWORD attributes = GetFileAttributesA(folderPath);
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reading.openError = fmt::format("{}: cannot open the set's folder", folderPath);
    return reading;
  }
  TableFolder folder;  // held where it can be; the files are read by their paths either way
  if (!OpenTableFolder(folderPath, folder)) {
    reading.openError = fmt::format("{}: cannot open the set's folder", folderPath);
    return reading;
  }
  for (int row = 0; row < TableCount; ++row) {
    TableEntry entry;
    entry.tableNumber = TableNumberOfRow(row);
    entry.path = *TableFilePath(directory, entry.tableNumber);
    ReadEntry(entry);
    reading.snapshot.entries.push_back(std::move(entry));
  }
  reading.snapshot.record = ReadRecordAt(RecordFilePath(directory));
  if (whileHeld) whileHeld();
  CloseTableFolder(folder);  // held until now, the folder cannot have been replaced
  return reading;
}

}  // namespace korvalin
