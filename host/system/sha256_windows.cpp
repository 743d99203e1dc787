#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include "sha256.h"

namespace zda::dump {

namespace {

bool Succeeded(NTSTATUS status) {
  return status >= 0;
}

}  // namespace

struct Sha256::State {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  ~State() {
    if (hash != nullptr) BCryptDestroyHash(hash);
    if (algorithm != nullptr) BCryptCloseAlgorithmProvider(algorithm, 0);
  }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  // The hash object's memory is CNG's own (a null buffer), as Windows 7 and later allow.
  ok_ = Succeeded(
            BCryptOpenAlgorithmProvider(&state_->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)) &&
        Succeeded(BCryptCreateHash(state_->algorithm, &state_->hash, nullptr, 0, nullptr, 0, 0));
}

Sha256::~Sha256() = default;

void Sha256::Update(std::span<const std::uint8_t> bytes) {
  // CNG takes at most a ULONG of bytes a call.
  constexpr std::size_t MOST = 1u << 30;
  while (ok_ && !bytes.empty()) {
    const std::size_t part = bytes.size() < MOST ? bytes.size() : MOST;
    ok_ = Succeeded(BCryptHashData(state_->hash, const_cast<PUCHAR>(bytes.data()),
                                   static_cast<ULONG>(part), 0));
    bytes = bytes.subspan(part);
  }
}

std::array<std::uint8_t, 32> Sha256::Finish() {
  std::array<std::uint8_t, 32> digest{};
  if (ok_) ok_ = Succeeded(BCryptFinishHash(state_->hash, digest.data(), 32, 0));
  return digest;
}

}  // namespace zda::dump
