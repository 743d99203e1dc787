#include <cstring>

#include "analysis/analyzer_context.h"
#include "stream/readers.h"
#include "sunraster/sun_raster_layout.h"

namespace zda {

SunRasterMagic ClassifySunRasterMagic(const std::uint8_t* first) noexcept {
  if (std::memcmp(first, SUN_RASTER_MAGIC_BE, sizeof SUN_RASTER_MAGIC_BE) == 0)
    return SUN_RASTER_BIG_ENDIAN;
  if (std::memcmp(first, SUN_RASTER_MAGIC_LE, sizeof SUN_RASTER_MAGIC_LE) == 0)
    return SUN_RASTER_LITTLE_ENDIAN;
  return SUN_RASTER_NONE;
}

SunRasterMagic AnalyzerContext::DetectSunRaster(InputFile& file) noexcept {
  if (file.Seek(0, platform::SEEK_FROM_START) < 0) return SUN_RASTER_NONE;
  std::uint8_t first[4];
  SunRasterMagic result = SUN_RASTER_NONE;
  if (ReadBytes(file, 4, first) == 4) result = ClassifySunRasterMagic(first);
  // A failed seek back is not an answer of its own: the driver checks the position.
  (void)file.Seek(0, platform::SEEK_FROM_START);
  return result;
}

}  // namespace zda
