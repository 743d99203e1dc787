// stb_image's implementation, compiled here alone, with its warnings relaxed for this file
// (tests/CMakeLists.txt).
#include "png_reader.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_NO_STDIO
#include <stb/stb_image.h>

namespace zda::test {

std::optional<DecodedPng> ReadPng(const std::string& bytes) {
  DecodedPng png;
  int channels = 0;
  stbi_uc* pixels =
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                            static_cast<int>(bytes.size()), &png.width, &png.height, &channels, 4);
  if (pixels == nullptr) return std::nullopt;
  png.rgba.assign(pixels, pixels + static_cast<std::size_t>(png.width) * png.height * 4);
  stbi_image_free(pixels);
  return png;
}

}  // namespace zda::test
