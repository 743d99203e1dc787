// What the decoder needs to know of a file: the few header fields that say how its pixels are
// stored and where. The host fills it from the analysis; ReadPictureHeader fills it from the file
// itself (for the tests, the fuzzer, and the host when the analysis fails).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "host/picture/byte_source.h"

namespace zda::picture {

enum class PictureFormat : std::uint8_t { Tga, SunRaster };

struct TgaPictureFields {
  std::uint8_t imageType = 0;
  std::uint8_t pixelDepth = 0;
  std::uint8_t descriptor = 0;
  std::uint8_t colorMapType = 0;  // 0: none; any other value: a colour map is present
  std::uint16_t firstEntryIndex = 0;
  std::uint16_t colorMapLength = 0;
  std::uint8_t colorMapEntrySize = 0;  // bits
  std::uint64_t colorMapOffset = 0;
  std::uint64_t imageDataOffset = 0;
  bool hasAttributesType = false;  // an extension area holds one
  std::uint8_t attributesType = 0;
};

enum class SunByteOrder : std::uint8_t { BigEndian, LittleEndian };

struct SunPictureFields {
  std::uint32_t type = 0;
  std::uint32_t depth = 0;
  std::uint32_t mapType = 0;
  std::uint32_t mapLength = 0;  // bytes
  SunByteOrder byteOrder = SunByteOrder::BigEndian;
  std::uint64_t mapOffset = 0;
  std::uint64_t imageDataOffset = 0;
};

struct PictureHeader {
  PictureFormat format = PictureFormat::Tga;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  TgaPictureFields tga;  // when format is Tga
  SunPictureFields sun;  // when format is SunRaster
};

// A Sun raster file by its magic number (either byte order); otherwise a TGA file, which has
// none, as long as its 18-byte header is there. Nothing when the source is shorter than that.
[[nodiscard]] std::optional<PictureHeader> ReadPictureHeader(ByteSource& source);
[[nodiscard]] std::optional<PictureHeader> ReadPictureHeader(std::span<const std::uint8_t> bytes);

}  // namespace zda::picture
