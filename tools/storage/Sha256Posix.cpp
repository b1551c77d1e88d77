// SHA-256 on Linux: OpenSSL's libcrypto, through its EVP digest interface.
#include <openssl/evp.h>

#include "storage/Sha256.h"

namespace korvalin {

// Members initialise in declaration order, so context exists before failed tests it, and failed
// covers both a null context and a failed SHA-256 setup.
struct Sha256::State {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  bool failed = context == nullptr || EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1;
};

Sha256::Sha256() : state_(std::make_unique<State>()) {}

Sha256::~Sha256() { EVP_MD_CTX_free(state_->context); }

void Sha256::Add(std::string_view piece) {
  if (state_->failed) return;
  // A failure sticks, so later Add and HexDigest calls return early.
  state_->failed = EVP_DigestUpdate(state_->context, piece.data(), piece.size()) != 1;
}

std::optional<std::string> Sha256::HexDigest() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (state_->failed || EVP_DigestFinal_ex(state_->context, digest, &size) != 1)
    return std::nullopt;
  // A second HexDigest call now returns nothing instead of finalising the context again.
  state_->failed = true;  // the digest has ended
  return HexDigits(digest, size);
}

}  // namespace korvalin
