#include <cstddef>
#include <cstdint>

#include <cstring>

#include "analysis/field_cursor.h"
#include "stream/item_records.h"
#include "stream/readers.h"
#include "sunraster/sun_raster_format.h"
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

// The text written after a type word; null after the other words.
const char* TextAfter(const SunRasterWord& word, const SunRasterHeader& header) noexcept {
  if (word.field == &SunRasterHeader::type) return LookUpText(RASTER_TYPE_TEXTS, header.type);
  if (word.field == &SunRasterHeader::mapType) {
    return LookUpText(RASTER_MAP_TYPE_TEXTS, header.mapType);
  }
  return nullptr;
}

// The eight header words in file order, each written as its item as soon as it is read, the two
// type words followed by their texts.
bool ReadSunRasterHeader(FieldCursor& field, SunRasterHeader& header) noexcept {
  for (const SunRasterWord& word : SUN_RASTER_WORDS) {
    if (!field.Long(word.name, &(header.*word.field))) return false;
    const char* text = TextAfter(word, header);
    if (text != nullptr && !field.Written(EmitDescription(field.stream(), text), word.name)) {
      return false;
    }
  }
  return true;
}

// A region longer than what remains of the file fails before anything of it is written.
bool FitsRemaining(FieldCursor& field, const char* name, std::uint64_t size,
                   std::uint32_t remaining) noexcept {
  if (size <= remaining) return true;
  const auto at = static_cast<std::uint64_t>(field.file().Tell());
  return field.Fail(PluginFailure(PLUGIN_ERR_FORMAT,
                                  Reason{.id = ReasonId::LARGER_THAN_FILE,
                                         .structure = name,
                                         .offset = at,
                                         .size = size,
                                         .values = {static_cast<std::int64_t>(at + remaining)}}));
}

// Only the equal-RGB and raw maps occupy the file; for any other map type the Maplength word
// is ignored.
bool SkipSunRasterColorMap(FieldCursor& field, const SunRasterHeader& header,
                           std::uint32_t& remaining) noexcept {
  if (header.mapType != RMT_EQUAL_RGB && header.mapType != RMT_RAW) return true;
  if (!FitsRemaining(field, COLOR_MAP_NAME, header.mapLength, remaining)) return false;
  if (header.mapType == RMT_EQUAL_RGB && header.mapLength % 3 == 0) {
    for (const char* plane : COLOR_MAP_PLANE_NAMES) {
      if (!field.Region(plane, header.mapLength / 3)) return false;
    }
  } else if (!field.Region(COLOR_MAP_NAME, header.mapLength)) {
    return false;
  }
  remaining -= header.mapLength;
  return true;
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

// Nothing to do when there is no image data.
bool SkipSunRasterImageData(FieldCursor& field, const SunRasterHeader& header,
                            std::uint32_t& remaining) noexcept {
  const std::uint64_t size = ImageDataSize(header);
  if (size == 0) return true;
  if (!FitsRemaining(field, IMAGE_DATA_NAME, size, remaining)) return false;
  const auto count = static_cast<std::uint32_t>(size);
  if (!field.Region(IMAGE_DATA_NAME, count)) return false;
  remaining -= count;
  return true;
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

Status AnalyzeSunRaster(AnalyzerContext& context, InputFile& file, std::uint32_t fileSize,
                        ByteOrder order) noexcept {
  // Stays in force after the analysis; the next analysis starts with little-endian again.
  SetByteOrder(order);
  if (fileSize < SUN_RASTER_HEADER_SIZE) {
    return PluginFailure(PLUGIN_ERR_FORMAT, Reason{.id = ReasonId::SHORTER_THAN_HEADER,
                                                   .size = SUN_RASTER_HEADER_SIZE,
                                                   .values = {fileSize}});
  }
  // A header word the file cuts short is no Sun raster header at all.
  FieldCursor field(context, file, PLUGIN_ERR_FORMAT, nullptr);
  SunRasterHeader header{};
  std::uint32_t remaining = fileSize - SUN_RASTER_HEADER_SIZE;
  const bool read = ReadSunRasterHeader(field, header) &&
                    SkipSunRasterColorMap(field, header, remaining) &&
                    SkipSunRasterImageData(field, header, remaining) &&
                    field.Region(UNKNOWN_DATA_NAME, remaining);
  if (!read) return field.status();
  FillSunRasterSummary(&context.summary, header);
  return {};
}

bool ProbeSunRaster(const ProbeInput& input) noexcept {
  return input.firstCount == PROBE_FIRST_BYTES &&
         (std::memcmp(input.first, SUN_RASTER_MAGIC_BE, sizeof SUN_RASTER_MAGIC_BE) == 0 ||
          std::memcmp(input.first, SUN_RASTER_MAGIC_LE, sizeof SUN_RASTER_MAGIC_LE) == 0);
}

Status AnalyzeSunRasterFile(AnalyzerContext& context, InputFile& file,
                            const ProbeInput& input) noexcept {
  const bool bigEndian =
      std::memcmp(input.first, SUN_RASTER_MAGIC_BE, sizeof SUN_RASTER_MAGIC_BE) == 0;
  return AnalyzeSunRaster(context, file, context.fileSize,
                          bigEndian ? ByteOrder::BIG : ByteOrder::LITTLE);
}

}  // namespace zda
