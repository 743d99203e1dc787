/*
 * Fills a PictureHeader from a file's first bytes, read once into a buffer the size of a Sun
 * raster header. Either Sun magic selects SunHeaderOf with the matching byte order; otherwise the
 * same bytes go to TgaHeaderOf, and ReadAttributesType then looks at the end of the file for one
 * more field. Apart from the extension area's position, offsets and sizes are passed on as the
 * file states them, unchecked against its length.
 */
#include "host/picture/picture_header.h"

#include <array>
#include <cstring>

#include "sunraster/sun_raster_layout.h"
#include "tga/tga_layout.h"

namespace zda::picture {

namespace {

// Where the extension area keeps its Attributes Type: its last byte.
constexpr std::uint64_t kAttributesTypeAt = TGA_EXTENSION_AREA_SIZE - 1;

[[nodiscard]] std::uint16_t Le16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

// Each byte is widened before its shift: as a promoted int, a top byte of 0x80 or more would run
// into the sign bit.
[[nodiscard]] std::uint32_t Le32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

[[nodiscard]] std::uint32_t Be32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[3]) | static_cast<std::uint32_t>(p[2]) << 8 |
         static_cast<std::uint32_t>(p[1]) << 16 | static_cast<std::uint32_t>(p[0]) << 24;
}

// Rounds up to whole bytes: 24 bits give (24 + 7) / 8 = 3.
[[nodiscard]] std::uint32_t EntryBytes(std::uint8_t entryBits) {
  return (entryBits == TGA_DEPTH_15 ? TGA_DEPTH_15_BITS : entryBits + 7u) / 8u;
}

// Every early return leaves hasAttributesType false, so a missing or damaged footer or extension
// area does not make the file unreadable.
void ReadAttributesType(ByteSource& source, TgaPictureFields& tga) {
  const std::uint64_t size = source.Size();
  // Also keeps the subtraction below from wrapping around zero.
  if (size < TGA_HEADER_SIZE + TGA_FOOTER_SIZE) return;
  std::array<std::uint8_t, TGA_FOOTER_SIZE> footer{};
  if (source.ReadAt(size - TGA_FOOTER_SIZE, footer) != footer.size()) return;
  if (std::memcmp(footer.data() + TGA_FOOTER_SIGNATURE_AT, TGA_SIGNATURE_PREFIX,
                  TGA_SIGNATURE_PREFIX_LENGTH) != 0) {
    return;
  }
  const std::uint64_t extension = Le32(footer.data());
  // Offset 0 means no extension area; any other must leave the whole area in front of the footer.
  // The sum is 64-bit, so a large offset cannot wrap.
  if (extension == 0 || extension + TGA_EXTENSION_AREA_SIZE > size - TGA_FOOTER_SIZE) return;
  std::array<std::uint8_t, 1> type{};
  if (source.ReadAt(extension + kAttributesTypeAt, type) != 1) return;
  tga.hasAttributesType = true;
  tga.attributesType = type[0];
}

[[nodiscard]] PictureHeader TgaHeaderOf(const std::uint8_t* h) {
  PictureHeader header;
  header.format = PictureFormat::Tga;
  TgaPictureFields& tga = header.tga;
  tga.colorMapType = h[1];
  tga.imageType = h[2];
  tga.firstEntryIndex = Le16(h + 3);
  tga.colorMapLength = Le16(h + TGA_COLOR_MAP_LENGTH_AT);
  tga.colorMapEntrySize = h[7];
  header.width = Le16(h + 12);
  header.height = Le16(h + 14);
  tga.pixelDepth = h[16];
  tga.descriptor = h[17];
  tga.colorMapOffset = TGA_HEADER_SIZE + std::uint64_t{h[0]};
  // With map type 0 the length and entry size are ignored. Otherwise, an h[0] of 10 and 256
  // entries of 24 bits put the map at 18 + 10 = 28 and the pixels at 28 + 768 = 796.
  const std::uint64_t mapBytes =
      tga.colorMapType == 0 ? 0 : std::uint64_t{tga.colorMapLength} * EntryBytes(h[7]);
  tga.imageDataOffset = tga.colorMapOffset + mapBytes;
  return header;
}

[[nodiscard]] PictureHeader SunHeaderOf(const std::uint8_t* h, SunByteOrder order) {
  // Word 0 is the magic, already matched by the caller; word 4 is not kept.
  const auto word = [&](std::size_t i) {
    return order == SunByteOrder::BigEndian ? Be32(h + i * SUN_RASTER_WORD_SIZE)
                                            : Le32(h + i * SUN_RASTER_WORD_SIZE);
  };
  PictureHeader header;
  header.format = PictureFormat::SunRaster;
  header.width = word(1);
  header.height = word(2);
  SunPictureFields& sun = header.sun;
  sun.depth = word(3);
  sun.type = word(5);
  sun.mapType = word(6);
  sun.mapLength = word(7);
  sun.byteOrder = order;
  sun.mapOffset = SUN_RASTER_HEADER_SIZE;
  sun.imageDataOffset = SUN_RASTER_HEADER_SIZE + std::uint64_t{sun.mapLength};
  return header;
}

}  // namespace

std::optional<PictureHeader> ReadPictureHeader(ByteSource& source) {
  std::array<std::uint8_t, SUN_RASTER_HEADER_SIZE> bytes{};
  const std::size_t got = source.ReadAt(0, bytes);
  // A shorter file skips the Sun tests but may still hold a TGA header.
  if (got == bytes.size()) {
    if (std::memcmp(bytes.data(), SUN_RASTER_MAGIC_BE, SUN_RASTER_WORD_SIZE) == 0) {
      return SunHeaderOf(bytes.data(), SunByteOrder::BigEndian);
    }
    if (std::memcmp(bytes.data(), SUN_RASTER_MAGIC_LE, SUN_RASTER_WORD_SIZE) == 0) {
      return SunHeaderOf(bytes.data(), SunByteOrder::LittleEndian);
    }
  }
  if (got < TGA_HEADER_SIZE) return std::nullopt;
  PictureHeader header = TgaHeaderOf(bytes.data());
  ReadAttributesType(source, header.tga);
  return header;
}

std::optional<PictureHeader> ReadPictureHeader(std::span<const std::uint8_t> bytes) {
  MemorySource source(bytes);
  return ReadPictureHeader(source);
}

}  // namespace zda::picture
