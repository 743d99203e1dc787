// SHA-256 of a stream of bytes, from the operating system's own implementation: OpenSSL's
// libcrypto on Linux, CNG (bcrypt.dll) on Windows. Hashing is their job, done at their speed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zda::dump {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // False once the library failed; the digest is then not to be used.
  [[nodiscard]] bool Ok() const { return ok_; }
  void Update(std::span<const std::uint8_t> bytes);
  // The digest of every byte given; ends the hash.
  [[nodiscard]] std::array<std::uint8_t, 32> Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool ok_ = true;
};

// Lower-case hexadecimal, as sha256sum writes it.
std::string HexDigest(std::span<const std::uint8_t> digest);

}  // namespace zda::dump
