// SHA-256 digests by the system's own cryptography, one source file per
// platform: OpenSSL's libcrypto on Linux, BCrypt on Windows.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace korvalin {

// The digest of bytes given in pieces, in order.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Adds the next piece of the bytes.
  void Add(std::string_view piece);

  // The digest of every piece added, as 64 lowercase hexadecimal digits; nothing
  // if the system's cryptography failed. Ends the digest: call it once.
  std::optional<std::string> HexDigest();

 private:
  struct State;  // the platform's hashing state, and whether it has failed
  std::unique_ptr<State> state_;
};

// The digest of BYTES as 64 lowercase hexadecimal digits; nothing if the
// system's cryptography failed.
std::optional<std::string> Sha256Hex(std::string_view bytes);

// Lowercase hexadecimal digits of BYTES, two per byte, in order.
std::string HexDigits(const unsigned char* bytes, std::size_t size);

}  // namespace korvalin
