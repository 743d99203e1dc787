// PNG files read back into RGBA by stb_image, for the tests of what zda-dump writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zda::test {

struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom, four bytes a pixel
};

// Nothing when the bytes are no PNG file stb_image reads.
std::optional<DecodedPng> ReadPng(const std::string& bytes);

}  // namespace zda::test
