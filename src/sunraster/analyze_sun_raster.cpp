#include <cstddef>
#include <cstdint>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/readers.h"
#include "sunraster/sun_raster_layout.h"

namespace zda {
namespace {

// The report summary describes a Sun raster with TGA image type codes; a one-bit image without
// a colour map has codes of its own, which the report does not name.
constexpr std::int32_t SUMMARY_PALETTED = 1;
constexpr std::int32_t SUMMARY_TRUE_COLOR = 2;
constexpr std::int32_t SUMMARY_GRAYSCALE = 3;
constexpr std::int32_t SUMMARY_MONOCHROME = 20;
constexpr std::int32_t SUMMARY_RLE_FLAG = 8;          // 1 -> 9, 2 -> 10, 3 -> 11, 20 -> 28
constexpr std::int32_t SUMMARY_MAX_MAPPED_DEPTH = 8;  // deeper pixels are true colour

template <std::size_t N>
const char* LookUpText(const SunRasterCodeText (&table)[N], std::uint32_t code) noexcept {
  for (const SunRasterCodeText& entry : table) {
    if (entry.code == code) return entry.text;
  }
  return SUN_RASTER_UNKNOWN_TYPE_TEXT;
}

// The eight header words in file order, each written as its item as soon as it is read, the two
// type words followed by their texts. 1 on success, 0 on failure.
int ReadSunRasterHeader(AnalyzerContext& context, InputFile& file,
                        SunRasterHeader* header) noexcept {
  for (const SunRasterWord& word : SUN_RASTER_WORDS) {
    std::uint32_t value = 0;
    const int result = byteOrderReaders.ReadU32(file, &value);
    if (result < 0) {
      SetPluginError(PLUGIN_ERR_STREAM);
      return 0;
    }
    if (result < static_cast<int>(SUN_RASTER_WORD_SIZE)) {
      SetPluginError(PLUGIN_ERR_FORMAT);
      return 0;
    }
    header->*word.field = value;
    const auto offset = static_cast<std::uint32_t>(file.Tell() - SUN_RASTER_WORD_SIZE);
    if (EmitItem32(*context.stream, word.name, LEVEL_FIELD, offset, value) <= 0) return 0;
    if (word.field == &SunRasterHeader::type && context.DescribeRasterType(value) == 0) return 0;
    if (word.field == &SunRasterHeader::mapType && context.DescribeRasterMapType(value) == 0) {
      return 0;
    }
  }
  return 1;
}

// SkipRegion answers 0 when the item was not written and -1 when the seek failed, each with its
// code already recorded; only the full size is success.
bool SkipExactly(AnalyzerContext& context, InputFile& file, const char* name,
                 std::uint32_t size) noexcept {
  return context.SkipRegion(file, name, size) == size;
}

// Only the equal-RGB and raw maps occupy the file; for any other map type the Maplength word
// is ignored. 1 on success, 0 on failure.
int SkipSunRasterColorMap(AnalyzerContext& context, InputFile& file, const SunRasterHeader& header,
                          std::uint32_t* remaining) noexcept {
  if (header.mapType != RMT_EQUAL_RGB && header.mapType != RMT_RAW) return 1;
  if (header.mapLength > *remaining) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return 0;
  }
  if (header.mapType == RMT_EQUAL_RGB && header.mapLength % 3 == 0) {
    for (const char* plane : COLOR_MAP_PLANE_NAMES) {
      if (!SkipExactly(context, file, plane, header.mapLength / 3)) return 0;
    }
  } else if (!SkipExactly(context, file, COLOR_MAP_NAME, header.mapLength)) {
    return 0;
  }
  *remaining -= header.mapLength;
  return 1;
}

// The Length word when it is given (positive as a signed word); otherwise the size the
// dimensions imply, every row padded to 16 bits. Depth x Width always fits 64 bits, but the
// whole size may not: a size past 64 bits is held as the largest 64-bit value, which exceeds
// any remaining count, rather than wrapping round to a small size that would pass the bound.
std::uint64_t ImageDataSize(const SunRasterHeader& header) noexcept {
  if (static_cast<std::int32_t>(header.length) > 0) return header.length;
  std::uint64_t rowBytes = (std::uint64_t{header.depth} * header.width + 7) / 8;
  if (rowBytes % 2 != 0) ++rowBytes;
  std::uint64_t size = 0;
  if (__builtin_mul_overflow(rowBytes, std::uint64_t{header.height}, &size)) return UINT64_MAX;
  return size;
}

// 1 on success (also when there is no image data), 0 on failure.
int SkipSunRasterImageData(AnalyzerContext& context, InputFile& file, const SunRasterHeader& header,
                           std::uint32_t* remaining) noexcept {
  const std::uint64_t size = ImageDataSize(header);
  if (size == 0) return 1;
  if (size > *remaining) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return 0;
  }
  const auto count = static_cast<std::uint32_t>(size);
  if (!SkipExactly(context, file, IMAGE_DATA_NAME, count)) return 0;
  *remaining -= count;
  return 1;
}

// The words are compared as signed values, as the summary's fields are signed.
void FillSunRasterSummary(ReportSummary* summary, const SunRasterHeader& header) noexcept {
  const auto depth = static_cast<std::int32_t>(header.depth);
  const auto mapLength = static_cast<std::int32_t>(header.mapLength);
  const auto type = static_cast<std::int32_t>(header.type);
  summary->summaryValid = 1;
  summary->fileType = FILE_TYPE_SUN_RASTER;
  summary->compression = COMPRESSION_NONE;
  if (depth == 1) {
    summary->imageType = mapLength > 0 ? SUMMARY_PALETTED : SUMMARY_MONOCHROME;
  } else if (depth > SUMMARY_MAX_MAPPED_DEPTH) {
    summary->imageType = SUMMARY_TRUE_COLOR;
  } else {
    summary->imageType = mapLength > 0 ? SUMMARY_PALETTED : SUMMARY_GRAYSCALE;
  }
  if (type == static_cast<std::int32_t>(RT_BYTE_ENCODED)) {
    if (summary->imageType == SUMMARY_MONOCHROME) summary->summaryValid = 0;
    summary->imageType |= SUMMARY_RLE_FLAG;
    summary->compression = COMPRESSION_RLE;
  }
  summary->pixelDepth = depth;
  summary->paletteEntries = mapLength;  // a byte count, not a number of entries
  summary->imageWidth = static_cast<std::int32_t>(header.width);
  summary->imageHeight = static_cast<std::int32_t>(header.height);
  // TIFF, IFF and experimental rasters hold data the summary cannot describe.
  if (type > static_cast<std::int32_t>(RT_FORMAT_RGB)) summary->summaryValid = 0;
}

}  // namespace

int AnalyzerContext::AnalyzeSunRaster(InputFile& file, std::uint32_t analysedFileSize,
                                      ByteOrder order) noexcept {
  // Stays in force after the analysis; the next analysis starts with little-endian again.
  SetByteOrder(order);
  if (analysedFileSize < SUN_RASTER_HEADER_SIZE) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return 0;
  }
  SunRasterHeader header{};
  if (ReadSunRasterHeader(*this, file, &header) == 0) return 0;
  std::uint32_t remaining = analysedFileSize - SUN_RASTER_HEADER_SIZE;
  if (SkipSunRasterColorMap(*this, file, header, &remaining) == 0) return 0;
  if (SkipSunRasterImageData(*this, file, header, &remaining) == 0) return 0;
  if (remaining > 0 && !SkipExactly(*this, file, UNKNOWN_DATA_NAME, remaining)) return 0;
  FillSunRasterSummary(&summary, header);
  return 1;
}

int AnalyzerContext::DescribeRasterType(std::uint32_t rasterType) noexcept {
  return EmitDescription(*stream, LookUpText(RASTER_TYPE_TEXTS, rasterType)) > 0 ? 1 : 0;
}

int AnalyzerContext::DescribeRasterMapType(std::uint32_t mapType) noexcept {
  return EmitDescription(*stream, LookUpText(RASTER_MAP_TYPE_TEXTS, mapType)) > 0 ? 1 : 0;
}

}  // namespace zda
