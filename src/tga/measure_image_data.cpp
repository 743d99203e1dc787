#include "error/last_error.h"
#include "stream/item_records.h"
#include "tga/rle_packet_walk.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {
namespace {

bool HasImage(const TgaHeader& header) noexcept {
  return header.imageType != TGA_TYPE_NO_IMAGE && header.width > 0 && header.height > 0 &&
         header.pixelDepth != 0;
}

// Every row is rounded up to whole bytes; 15-bit pixels take two bytes each.
std::int64_t UncompressedSize(const TgaHeader& header) noexcept {
  const std::int64_t width = header.width;
  const std::int64_t height = header.height;
  if (header.pixelDepth == TGA_DEPTH_15) return width * height * 2;
  return (header.pixelDepth * width + 7) / 8 * height;
}

// The reason a walk stopped, from where the file stands now: after the packet header it read, or
// before the one it could not read.
Failure RleFailure(const RleWalkEnd& end, const InputFile& file, std::uint32_t remaining,
                   const TgaHeader& header) noexcept {
  const auto at = static_cast<std::uint64_t>(file.Tell());
  const char* structure = tga_names::IMAGE_DATA_RLE;
  switch (end.code) {
    case PLUGIN_ERR_FORMAT:
      return PluginFailure(end.code, Reason{.id = ReasonId::RLE_PACKET_PAST_END,
                                            .structure = structure,
                                            .offset = at - 1,
                                            .size = end.packetData,
                                            .values = {static_cast<std::int64_t>(at + remaining)}});
    case PLUGIN_ERR_FILE_READ:
      return PluginFailure(end.code, Reason{.id = ReasonId::SEEK_FAILED,
                                            .structure = structure,
                                            .offset = at + end.packetData});
    case PLUGIN_ERR_STREAM:
      return PluginFailure(
          end.code,
          Reason{.id = ReasonId::READ_FAILED, .structure = structure, .offset = at, .size = 1});
    default:
      return PluginFailure(end.code,
                           Reason{.id = ReasonId::RLE_ENDS_EARLY,
                                  .structure = structure,
                                  .offset = at,
                                  .values = {static_cast<std::int64_t>(end.rows), header.height}});
  }
}

}  // namespace

Result<std::uint32_t> MeasureImageData(AnalyzerContext& context, InputFile& file,
                                       std::uint32_t& remaining, const TgaHeader& header) noexcept {
  if (!HasImage(header)) return 0u;
  // Only bit 3 marks run-length data: types 32 and 33 are measured as uncompressed.
  if ((header.imageType & TGA_TYPE_RLE_BIT) != 0) {
    return ScanRlePackets(context, file, remaining, header);
  }
  const std::int64_t size = UncompressedSize(header);
  const auto at = static_cast<std::uint64_t>(file.Tell());
  if (size > remaining) {
    return PluginFailure(PLUGIN_ERR_FORMAT,
                         Reason{.id = ReasonId::LARGER_THAN_FILE,
                                .structure = tga_names::IMAGE_DATA_RAW,
                                .offset = at,
                                .size = static_cast<std::uint64_t>(size),
                                .values = {static_cast<std::int64_t>(at + remaining)}});
  }
  const auto count = static_cast<std::uint32_t>(size);
  const Status skipped = SkipRegion(context, file, tga_names::IMAGE_DATA_RAW, count);
  if (!skipped.ok()) return skipped.failure();
  remaining -= count;
  return count;
}

// The length of run-length data is stored nowhere, so the packets are walked until the rows are
// complete. The scan trusts the header's pixel depth for both packet kinds; for colour-mapped
// images that is the size of an index.
Result<std::uint32_t> ScanRlePackets(AnalyzerContext& context, InputFile& file,
                                     std::uint32_t& remaining, const TgaHeader& header) noexcept {
  // Without a row to fill there is nothing to walk (MeasureImageData never asks for that).
  if (!HasImage(header)) return 0u;
  const auto start = static_cast<std::uint32_t>(file.Tell());
  const RleWalkEnd end = WalkRlePackets(file, RleImageOf(header), &remaining);
  if (end.code != PLUGIN_OK) return RleFailure(end, file, remaining, header);
  const auto total = static_cast<std::uint32_t>(end.total);
  SFStream& stream = *context.stream;
  const Status written = Written(stream,
                                 EmitItem(stream, tga_names::IMAGE_DATA_RLE, LEVEL_FIELD, start,
                                          total, nullptr, VALUE_KIND_INTEGER),
                                 tga_names::IMAGE_DATA_RLE);
  if (!written.ok()) return written.failure();
  return total;
}

}  // namespace zda
