/*
 * Writes each byte's high four bits first, so that 0x0A gives "0a"; an empty digest gives "".
 */
#include "sha256.h"

namespace zda::dump {

std::string HexDigest(std::span<const std::uint8_t> digest) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    hex += DIGITS[byte >> 4];
    hex += DIGITS[byte & 0xF];
  }
  return hex;
}

}  // namespace zda::dump
