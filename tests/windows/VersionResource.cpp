#include "VersionResource.h"

#include <string_view>

#include "support/CommandRun.h"

namespace korvalin::testing {
namespace {

constexpr std::uint32_t FixedFileInfoSignature = 0xFEEF04BD;

// A little-endian 16-bit word at `offset`.
std::uint16_t Word(const std::string& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[offset]) |
                                    static_cast<unsigned char>(bytes[offset + 1]) << 8);
}

std::uint32_t DoubleWord(const std::string& bytes, std::size_t offset) {
  return Word(bytes, offset) | static_cast<std::uint32_t>(Word(bytes, offset + 2)) << 16;
}

// The text as UTF-16LE, as resource keys are stored.
std::string Utf16(std::string_view text) {
  std::string wide;
  for (char c : text) wide += {c, '\0'};
  return wide;
}

// A NUL-terminated UTF-16LE text of ASCII characters from `offset`; `end` gets
// the offset just past its NUL. Nothing if it runs past `limit`.
std::optional<std::string> NarrowText(const std::string& bytes, std::size_t offset,
                                      std::size_t limit, std::size_t& end) {
  std::string text;
  for (; offset + 1 < limit; offset += 2) {
    const std::uint16_t unit = Word(bytes, offset);
    if (unit == 0) {
      end = offset + 2;
      return text;
    }
    text += static_cast<char>(unit);
  }
  return std::nullopt;
}

constexpr std::size_t AlignTo4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// Walks one block of the version resource (wLength, wValueLength, wType, key,
// value, children), collecting every text value under its key. False if malformed.
bool WalkBlock(const std::string& bytes, std::size_t offset, std::size_t limit,
               VersionResource& resource) {
  if (offset + 6 > limit) return false;
  const std::size_t length = Word(bytes, offset);
  const std::size_t valueLength = Word(bytes, offset + 2);
  const bool textValue = Word(bytes, offset + 4) == 1;
  const std::size_t end = offset + length;
  if (length < 6 || end > limit) return false;
  std::size_t afterKey = 0;
  const auto key = NarrowText(bytes, offset + 6, end, afterKey);
  if (!key) return false;
  const std::size_t value = AlignTo4(afterKey);
  const std::size_t valueBytes = textValue ? 2 * valueLength : valueLength;
  if (value + valueBytes > end) return false;
  if (*key == "VS_VERSION_INFO") {
    if (valueBytes < 16 || DoubleWord(bytes, value) != FixedFileInfoSignature) return false;
    resource.fileVersionMs = DoubleWord(bytes, value + 8);
    resource.fileVersionLs = DoubleWord(bytes, value + 12);
  } else if (textValue && valueLength > 0) {
    std::size_t ignored = 0;
    const auto text = NarrowText(bytes, value, end, ignored);
    if (!text) return false;
    resource.strings[*key] = *text;
  }
  for (std::size_t child = AlignTo4(value + valueBytes); child < end;) {
    const std::size_t childLength = Word(bytes, child);
    if (childLength == 0 || !WalkBlock(bytes, child, end, resource)) return false;
    child = AlignTo4(child + childLength);
  }
  return true;
}

}  // namespace

std::optional<VersionResource> ReadVersionResource(const std::string& path) {
  const std::string bytes = FileContent(path);
  // The block begins with three words, then its key "VS_VERSION_INFO".
  const std::size_t key = bytes.find(Utf16("VS_VERSION_INFO") + std::string(2, '\0'));
  if (key == std::string::npos || key < 6) return std::nullopt;
  VersionResource resource;
  if (!WalkBlock(bytes, key - 6, bytes.size(), resource)) return std::nullopt;
  return resource;
}

}  // namespace korvalin::testing
