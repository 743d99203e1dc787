#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "tga/rle_packet_walk.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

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

}  // namespace

std::int64_t AnalyzerContext::MeasureImageData(InputFile* file, std::uint32_t* remaining,
                                               const TgaHeader* header) noexcept {
  if (!HasStepArguments(file, remaining, header)) return -1;
  if (!HasImage(*header)) return 0;
  // Only bit 3 marks run-length data: types 32 and 33 are measured as uncompressed.
  if ((header->imageType & TGA_TYPE_RLE_BIT) != 0) {
    return ScanRlePackets(file, remaining, header);
  }
  const std::int64_t size = UncompressedSize(*header);
  if (size > *remaining) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return -1;
  }
  const auto count = static_cast<std::uint32_t>(size);
  if (SkipRegion(*file, tga_names::IMAGE_DATA_RAW, count) != size) return -1;
  *remaining -= count;
  return size;
}

// The length of run-length data is stored nowhere, so the packets are walked until the rows are
// complete. The scan trusts the header's pixel depth for both packet kinds; for colour-mapped
// images that is the size of an index.
std::int64_t AnalyzerContext::ScanRlePackets(InputFile* file, std::uint32_t* remaining,
                                             const TgaHeader* header) noexcept {
  if (!HasStepArguments(file, remaining, header)) return -1;
  // Without a row to fill there is nothing to walk (MeasureImageData never asks for that).
  if (!HasImage(*header)) return 0;
  const std::int64_t start = file->Tell();
  std::uint64_t total = 0;
  const int failure = WalkRlePackets(*file, RleImageOf(*header), remaining, &total);
  if (failure != PLUGIN_OK) {
    SetPluginError(failure);
    return -1;
  }
  if (EmitItem(*stream, tga_names::IMAGE_DATA_RLE, LEVEL_FIELD, static_cast<std::uint32_t>(start),
               static_cast<std::uint32_t>(total), nullptr, VALUE_KIND_INTEGER) <= 0) {
    return -1;
  }
  return static_cast<std::int64_t>(total);
}

}  // namespace zda
