#include "support/sun_raster_builder.h"

namespace zda::test {

SunRasterFields PalettedRasterFields() {
  SunRasterFields fields;
  fields.width = 64;
  fields.height = 2;
  fields.depth = 8;
  fields.length = 128;
  fields.type = 1;
  fields.mapType = 1;
  fields.mapLength = 768;
  return fields;
}

Bytes SunRasterHeaderBytes(const SunRasterFields& fields, RasterOrder order) {
  Bytes out;
  const auto put = order == RasterOrder::BIG ? PutU32BE : PutU32LE;
  put(out, fields.magic);      // RAS_MAGIC, offset 0: 0x59A66A95 in the file's byte order
  put(out, fields.width);      // Width, offset 4: pixels per row
  put(out, fields.height);     // Height, offset 8: rows
  put(out, fields.depth);      // Depth, offset 12: bits per pixel
  put(out, fields.length);     // Length, offset 16: image data bytes, 0 when not given
  put(out, fields.type);       // Type, offset 20: raster type (1 standard, 2 run-length)
  put(out, fields.mapType);    // Maptype, offset 24: 0 none, 1 equal RGB, 2 raw
  put(out, fields.mapLength);  // Maplength, offset 28: colour map bytes
  return out;
}

Bytes BuildSunRaster(const SunRasterFields& fields, RasterOrder order, std::size_t bodySize) {
  Bytes out = SunRasterHeaderBytes(fields, order);
  for (std::size_t i = 0; i < bodySize; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

}  // namespace zda::test
