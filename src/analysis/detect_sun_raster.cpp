/*
 * Recognises a Sun raster file and its byte order by comparing the first four bytes with both
 * stored forms of the magic number.
 */
#include <cstring>

#include "analysis/analyzer_context.h"
#include "stream/readers.h"

namespace zda {

namespace {
// The Sun raster magic number 0x59A66A95 as stored big-endian and little-endian.
constexpr std::uint8_t SUN_RASTER_MAGIC_BE[4] = {0x59, 0xA6, 0x6A, 0x95};
constexpr std::uint8_t SUN_RASTER_MAGIC_LE[4] = {0x95, 0x6A, 0xA6, 0x59};
}  // namespace

int ClassifySunRasterMagic(const std::uint8_t* first) noexcept {
  if (std::memcmp(first, SUN_RASTER_MAGIC_BE, 4) == 0) return SUN_RASTER_BIG_ENDIAN;
  if (std::memcmp(first, SUN_RASTER_MAGIC_LE, 4) == 0) return SUN_RASTER_LITTLE_ENDIAN;
  return SUN_RASTER_NONE;
}

int AnalyzerContext::DetectSunRaster(InputFile& file) noexcept {
  if (file.Seek(0, platform::SEEK_FROM_START) < 0) return SUN_RASTER_NONE;
  std::uint8_t first[4];
  int result = SUN_RASTER_NONE;
  // A file shorter than four bytes stays SUN_RASTER_NONE, so unfilled bytes of the array are never
  // compared.
  if (ReadBytes(file, 4, first) == 4) result = ClassifySunRasterMagic(first);
  // Rewinds whatever the outcome, so that later reading starts at the first byte.
  file.Seek(0, platform::SEEK_FROM_START);
  return result;
}

}  // namespace zda
