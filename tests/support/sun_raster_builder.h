// Sun raster files for tests, built in either byte order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "support/temp_files.h"

namespace zda::test {

inline constexpr std::uint32_t SUN_RASTER_MAGIC = 0x59A66A95;

enum class RasterOrder { BIG, LITTLE };

// The eight header words as the file holds them once decoded. The defaults describe an 8-bit
// raster without colour map and without pixels.
struct SunRasterFields {
  std::uint32_t magic = SUN_RASTER_MAGIC;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t depth = 8;
  std::uint32_t length = 0;
  std::uint32_t type = 1;  // RT_STANDARD
  std::uint32_t mapType = 0;
  std::uint32_t mapLength = 0;
};

// A 64 x 2 8-bit standard raster with a 768-byte equal-RGB colour map and Length 128; its body
// (map and pixels) is PALETTED_RASTER_BODY_SIZE bytes.
SunRasterFields PalettedRasterFields();
inline constexpr std::size_t PALETTED_RASTER_BODY_SIZE = 768 + 128;

// The 32-byte header.
Bytes SunRasterHeaderBytes(const SunRasterFields& fields, RasterOrder order);
// The header followed by bodySize bytes of a counting pattern, which the test lays out as colour
// map, image data and trailing bytes.
Bytes BuildSunRaster(const SunRasterFields& fields, RasterOrder order, std::size_t bodySize);

}  // namespace zda::test
