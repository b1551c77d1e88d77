#include "storage/InputFileDigest.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "storage/Sha256.h"

namespace korvalin {
namespace {

// Bytes read and digested at a time.
constexpr std::size_t PieceBytes = 1 << 20;

}  // namespace

ToolResult<RecordedInput> RecordInputFile(const std::string& option, const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  std::ifstream file(path, std::ios::binary);
  if (!file)
    return ToolError{path + ": cannot read it for the set's record: " + std::strerror(errno)};
  RecordedInput input{option, error ? path : absolute.string(), 0, {}};
  Sha256 digest;
  std::string piece(PieceBytes, '\0');
  while (file) {
    file.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto count = static_cast<std::size_t>(file.gcount());
    digest.Add(std::string_view(piece.data(), count));
    input.bytes += count;
  }
  if (file.bad()) return ToolError{path + ": cannot read it for the set's record"};
  auto hex = digest.HexDigest();
  if (!hex) return ToolError{path + ": the system's SHA-256 failed on it"};
  input.sha256 = *hex;
  return input;
}

}  // namespace korvalin
