#include "support/FolderDigest.h"

#include <cstdio>
#include <filesystem>
#include <map>

#include "storage/SetFolderNames.h"
#include "storage/Sha256.h"

namespace korvalin::testing {
namespace {

namespace fs = std::filesystem;

// Bytes read from a file at a time.
constexpr std::size_t PieceBytes = 1 << 16;

// What marks a folder among the entries digested.
constexpr char FolderMark[] = "<folder>";

// Adds an entry's name and size to DIGEST, before its bytes.
void AddEntryHead(Sha256& digest, const std::string& name, std::uintmax_t bytes) {
  digest.Add(name + "\n" + std::to_string(bytes) + "\n");
}

// Adds the bytes of the file PATH to DIGEST, read in pieces.
void AddFileBytes(Sha256& digest, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    digest.Add("<unreadable>");
    return;
  }
  std::vector<char> piece(PieceBytes);
  for (std::size_t count; (count = std::fread(piece.data(), 1, piece.size(), file)) > 0;)
    digest.Add(std::string_view(piece.data(), count));
  std::fclose(file);
}

// "N entries, " and the digest's hexadecimal digits.
std::string DigestLine(std::size_t entries, Sha256& digest) {
  return std::to_string(entries) + " entries, " + digest.HexDigest().value_or("no digest");
}

}  // namespace

std::string FolderDigest(const std::string& folder) {
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(folder, error))) return "absent";
  std::map<std::string, fs::directory_entry> entries;
  for (const auto& entry : fs::directory_iterator(folder))
    entries[entry.path().filename().string()] = entry;
  Sha256 digest;
  for (const auto& [name, entry] : entries) {
    if (entry.is_directory()) {
      AddEntryHead(digest, name + FolderMark, 0);
      continue;
    }
    AddEntryHead(digest, name, entry.file_size());
    AddFileBytes(digest, entry.path().string());
  }
  return DigestLine(entries.size(), digest);
}

std::string WholeSetDigest(const std::vector<ScatterTable>& tables, const std::string& recordText) {
  std::map<std::string, std::string_view> files;
  for (int row = 0; row < TableCount; ++row)
    files[TableFileName(TableNumberOfRow(row))] =
        std::string_view(reinterpret_cast<const char*>(&tables[row]), TableFileBytes);
  files[RecordFileName] = recordText;
  Sha256 digest;
  for (const auto& [name, bytes] : files) {
    AddEntryHead(digest, name, bytes.size());
    digest.Add(bytes);
  }
  return DigestLine(files.size(), digest);
}

std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

}  // namespace korvalin::testing
