#include "support/sample_files.h"

#include "support/sun_raster_builder.h"
#include "support/tga_builder.h"

namespace zda::test {
namespace {

constexpr std::uint32_t COLOR_CORRECTION_TABLE_BYTES = 2048;
constexpr std::uint32_t UNCLAIMED_BYTES = 10;

TgaHeaderFields FullTgaHeader() {
  TgaHeaderFields header;
  header.idLength = 5;        // "ZDA-1"
  header.colorMapType = 1;    // a colour map follows the identification field
  header.imageType = 9;       // run-length colour-mapped
  header.colorMapLength = 4;  // four entries
  header.colorMapEntrySize = 24;
  header.width = 4;
  header.height = 2;
  header.pixelDepth = 8;          // one index byte per pixel
  header.imageDescriptor = 0x20;  // top-left origin
  return header;
}

TgaExtensionFields FullExtensionArea(std::uint32_t scanLine, std::uint32_t stamp,
                                     std::uint32_t colorCorrection) {
  TgaExtensionFields area;
  area.authorName = "Author";
  area.authorComments = "Comments";
  area.dateTimeStamp = {12, 31, 1999, 23, 59, 58};
  area.jobName = "Job";
  area.jobTime = {100, 5, 7};
  area.softwareId = "Software";
  area.softwareVersionNumber = 410;
  area.softwareVersionLetter = 'b';
  area.keyColor = {0x11, 0x22, 0x33, 0x44};
  area.pixelAspectX = 1;
  area.pixelAspectY = 1;
  area.gammaNumerator = 22;
  area.gammaDenominator = 10;
  area.colorCorrectionOffset = colorCorrection;
  area.postageStampOffset = stamp;
  area.scanLineOffset = scanLine;
  area.attributesType = 3;  // alpha data present
  return area;
}

Bytes TrailingTga() {
  const TgaHeaderFields header = TrueColorHeader(3, 2);
  TgaBuilder tga(header);
  tga.Append(UncompressedPixels(header));
  tga.AppendFill(40, 0xEE);
  return tga.bytes();
}

Bytes RleFooterTga() {
  const TgaHeaderFields header = RleTrueColorHeader(4, 2, 16);
  TgaBuilder tga(header);
  Bytes packets;
  PutRunPacket(packets, 3, {0x1F, 0x7C});
  PutRawPacket(packets, 5, Bytes(10, 0x42));
  tga.Append(packets);
  tga.AppendFooter(0, 0);
  return tga.bytes();
}

Bytes SunRaster(const SunRasterFields& fields, RasterOrder order, std::size_t bodySize) {
  return BuildSunRaster(fields, order, bodySize);
}

}  // namespace

Bytes FullTga(std::size_t gap) {
  const TgaHeaderFields header = FullTgaHeader();
  TgaBuilder tga(header);
  tga.Append({'Z', 'D', 'A', '-', '1'});
  tga.AppendFill(4 * 3, 0x80);  // the colour map: four 3-byte entries
  Bytes packets;
  PutRunPacket(packets, 3, {0x01});                          // three pixels of row 0
  PutRawPacket(packets, 5, {0x00, 0x01, 0x02, 0x03, 0x00});  // its last pixel and row 1
  tga.Append(packets);
  tga.AppendFill(gap, 0xEE);
  const std::uint32_t field0 = tga.AppendFill(6, 0xD0);
  const std::uint32_t field1 = tga.AppendFill(4, 0xD1);
  const std::uint32_t directory =
      tga.AppendDeveloperDirectory({{0x8001, field0, 6}, {0x8002, field1, 4}});
  // The tables follow the area: a scan line table of one 4-byte offset per row, a 2 x 2
  // postage stamp of 24-bit pixels with its two size bytes, the colour correction table.
  const std::uint32_t area = tga.Size();
  const std::uint32_t scanLine = area + TGA_EXTENSION_AREA_BYTES;
  const std::uint32_t stamp = scanLine + 4 * header.height;
  const std::uint32_t colorCorrection = stamp + 2 + 2 * 2 * 3;
  tga.AppendExtensionArea(FullExtensionArea(scanLine, stamp, colorCorrection));
  tga.AppendFill(colorCorrection - scanLine, 0x5C);
  tga.AppendFill(COLOR_CORRECTION_TABLE_BYTES, 0xCC);
  tga.AppendFill(UNCLAIMED_BYTES, 0xEE);
  tga.AppendFooter(area, directory);
  return tga.bytes();
}

std::vector<SampleFile> SampleFiles() {
  const TgaHeaderFields plain = TrueColorHeader(4, 3);
  TgaBuilder plainTga(plain);
  plainTga.Append(UncompressedPixels(plain));

  SunRasterFields rle1Bit;
  rle1Bit.width = 16;
  rle1Bit.height = 2;
  rle1Bit.depth = 1;
  rle1Bit.type = 2;  // run-length, its length computed from the dimensions
  SunRasterFields rawMap = PalettedRasterFields();
  rawMap.mapType = 2;
  rawMap.mapLength = 10;
  rawMap.length = 0;  // computed: 64 bytes per row, 2 rows

  return {
      {"full.tga", FullTga()},
      {"plain.tga", plainTga.bytes()},
      {"trailing.tga", TrailingTga()},
      {"rle_footer.tga", RleFooterTga()},
      {"paletted_be.ras",
       SunRaster(PalettedRasterFields(), RasterOrder::BIG, PALETTED_RASTER_BODY_SIZE)},
      {"paletted_le.ras",
       SunRaster(PalettedRasterFields(), RasterOrder::LITTLE, PALETTED_RASTER_BODY_SIZE)},
      {"rle_1bit.ras", SunRaster(rle1Bit, RasterOrder::BIG, 4 + 7)},
      {"raw_map.ras", SunRaster(rawMap, RasterOrder::LITTLE, 10 + 128 + 3)},
  };
}

}  // namespace zda::test
