#include "common/ShownText.h"

#include <fmt/format.h>

#include "common/SystemText.h"

namespace korvalin {
namespace {

// The length of the well-formed UTF-8 character at the start of TEXT (1 to
// 4), or 0 if its first byte starts none. Each character's bytes lie in the
// ranges of the table of well-formed byte sequences in the Unicode standard
// (no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t CharacterLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto within = [&](std::size_t i, unsigned low, unsigned high) {
    return i < text.size() && byte(i) >= low && byte(i) <= high;
  };
  const unsigned first = byte(0);
  if (first <= 0x7F) return 1;
  if (first >= 0xC2 && first <= 0xDF) return within(1, 0x80, 0xBF) ? 2 : 0;
  if (first >= 0xE0 && first <= 0xEF) {
    const unsigned low = first == 0xE0 ? 0xA0 : 0x80;
    const unsigned high = first == 0xED ? 0x9F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (first >= 0xF0 && first <= 0xF4) {
    const unsigned low = first == 0xF0 ? 0x90 : 0x80;
    const unsigned high = first == 0xF4 ? 0x8F : 0xBF;
    return within(1, low, high) && within(2, 0x80, 0xBF) && within(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

// Whether every character of TEXT is well-formed UTF-8.
bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    const std::size_t length = CharacterLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

// How many bytes at the end of TEXT start a UTF-8 character of more bytes
// than follow them (0 to 3): a lead byte 0xC2 to 0xF4 and only continuation
// bytes after it, fewer than the lead byte announces.
std::size_t UnfinishedCharacter(std::string_view text) {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
    return byte >= 0xC2 && byte <= 0xF4 && back < length ? back : 0;
  }
  return 0;
}

}  // namespace

std::string ShownText(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  if (auto system = SystemTextAsUtf8(bytes)) return *system;
  std::string shown;
  shown.reserve(bytes.size());
  while (!bytes.empty()) {
    const std::size_t length = CharacterLength(bytes);
    if (length == 0) {
      shown += fmt::format("\\x{:02X}", static_cast<unsigned char>(bytes[0]));
      bytes.remove_prefix(1);
      continue;
    }
    shown.append(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
  return shown;
}

std::string ShownPieces::Add(std::string_view piece) {
  std::string text = waiting_ + std::string(piece);
  const std::size_t unfinished = UnfinishedCharacter(text);
  waiting_ = text.substr(text.size() - unfinished);
  text.resize(text.size() - unfinished);
  return ShownText(text);
}

std::string ShownPieces::Rest() {
  std::string rest = ShownText(waiting_);
  waiting_.clear();
  return rest;
}

}  // namespace korvalin
