// SHA-256 on Windows: the system's BCrypt (bcrypt.dll), with its SHA-256
// algorithm provider and a hash object of its own.
#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>

#include "storage/Sha256.h"

namespace korvalin {
namespace {

// Bytes of a SHA-256 digest.
constexpr ULONG DigestBytes = 32;

// The largest piece BCryptHashData takes in one call.
constexpr std::size_t MaxPieceBytes = 1u << 30;

bool Succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  bool failed =
      !Succeeded(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) ||
      !Succeeded(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() {
  if (state_->hash != nullptr) BCryptDestroyHash(state_->hash);
  if (state_->algorithm != nullptr) BCryptCloseAlgorithmProvider(state_->algorithm, 0);
}

void Sha256::Add(std::string_view piece) {
  while (!state_->failed && !piece.empty()) {
    const std::size_t size = std::min(piece.size(), MaxPieceBytes);
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(piece.data()));
    state_->failed = !Succeeded(BCryptHashData(state_->hash, bytes, static_cast<ULONG>(size), 0));
    piece.remove_prefix(size);
  }
}

std::optional<std::string> Sha256::HexDigest() {
  unsigned char digest[DigestBytes];
  if (state_->failed || !Succeeded(BCryptFinishHash(state_->hash, digest, DigestBytes, 0)))
    return std::nullopt;
  state_->failed = true;  // the digest has ended
  return HexDigits(digest, DigestBytes);
}

}  // namespace korvalin
