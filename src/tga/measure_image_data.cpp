#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/readers.h"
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

// What the scan needs from the header: the pixel sizes and the rows to complete.
struct RleImage {
  std::uint32_t bytesPerPixel;  // a run packet's one value
  std::uint32_t bitsPerPixel;   // raw packets; 15-bit pixels count as 16
  std::uint64_t width;
  std::uint64_t height;
};

RleImage RleImageOf(const TgaHeader& header) noexcept {
  const std::uint32_t depth = header.pixelDepth;
  return {(depth + 7) / 8, depth == TGA_DEPTH_15 ? TGA_DEPTH_15_BITS : depth,
          static_cast<std::uint64_t>(header.width), static_cast<std::uint64_t>(header.height)};
}

// The bytes of data that follow a packet header of n pixels.
std::uint32_t PacketDataSize(const RleImage& image, std::uint8_t packetHeader,
                             std::uint32_t pixels) noexcept {
  if ((packetHeader & TGA_PACKET_RUN_BIT) != 0) return image.bytesPerPixel;
  return (pixels * image.bitsPerPixel + 7) / 8;
}

// Walks the packets from the current position until the rows are complete. PLUGIN_OK, or the code
// of the failure. What remains of the file is counted in a local inside the loop (the scan's hot
// path) and handed back at the end; every byte walked is a byte taken from it.
int WalkRlePackets(InputFile& file, const RleImage& image, std::uint32_t* left,
                   std::uint64_t* total) noexcept {
  std::uint32_t remaining = *left;
  std::uint64_t column = 0;
  std::uint64_t rows = 0;
  int result = remaining == 0 ? PLUGIN_ERR_IMAGE_DATA : PLUGIN_OK;
  while (result == PLUGIN_OK) {
    std::uint8_t packetHeader = 0;
    const int got = ReadU8(file, &packetHeader);
    if (got != 1) {
      result = got < 0 ? PLUGIN_ERR_STREAM : PLUGIN_ERR_IMAGE_DATA;
      break;
    }
    --remaining;
    const std::uint32_t pixels = (packetHeader & TGA_PACKET_COUNT_MASK) + 1u;
    const std::uint32_t data = PacketDataSize(image, packetHeader, pixels);
    if (data > remaining) {
      result = PLUGIN_ERR_FORMAT;
      break;
    }
    if (file.Seek(data, platform::SEEK_FROM_CURRENT) < 0) {
      result = PLUGIN_ERR_FILE_READ;
      break;
    }
    remaining -= data;
    // One packet may finish the current row and any number of further rows.
    column += pixels;
    if (column >= image.width) {
      rows += column / image.width;
      column %= image.width;
    }
    if (rows >= image.height) break;
    if (remaining == 0) result = PLUGIN_ERR_IMAGE_DATA;
  }
  *total = *left - remaining;
  *left = remaining;
  return result;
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
