/*
 * Feeds bytes to one OpenSSL digest context; the first failure clears ok_, and Update and Finish
 * then leave the context alone.
 */
#include <openssl/evp.h>

#include "sha256.h"

namespace zda::dump {

struct Sha256::State {
  EVP_MD_CTX* context = nullptr;
  ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  ok_ =
      state_->context != nullptr && EVP_DigestInit_ex(state_->context, EVP_sha256(), nullptr) == 1;
}

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  if (ok_ && !bytes.empty())
    ok_ = EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) == 1;
}

// Ok() must be asked after this call too: a failure still returns an array, all zeros if it came
// earlier.
std::array<std::uint8_t, 32> Sha256::Finish() {
  std::array<std::uint8_t, 32> digest{};
  unsigned int size = 0;
  if (ok_) ok_ = EVP_DigestFinal_ex(state_->context, digest.data(), &size) == 1 && size == 32;
  return digest;
}

}  // namespace zda::dump
