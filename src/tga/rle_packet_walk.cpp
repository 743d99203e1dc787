#include "tga/rle_packet_walk.h"

#include <cstring>

#include "plugin/last_error.h"
#include "stream/readers.h"

namespace zda {
namespace {

// Where a walk stands: what remains of the file, and the column and rows filled so far.
struct RleProgress {
  std::uint32_t remaining;
  std::uint64_t column;
  std::uint64_t rows;
};

// The bytes of data that follow a packet header of n pixels.
std::uint32_t PacketDataSize(const RleImage& image, std::uint8_t packetHeader,
                             std::uint32_t pixels) noexcept {
  if ((packetHeader & TGA_PACKET_RUN_BIT) != 0) return image.bytesPerPixel;
  return (pixels * image.bitsPerPixel + 7) / 8;
}

// One packet may finish the current row and any number of further rows.
void AddPixels(const RleImage& image, std::uint64_t pixels, RleProgress& progress) noexcept {
  progress.column += pixels;
  if (progress.column >= image.width) {
    progress.rows += progress.column / image.width;
    progress.column %= image.width;
  }
}

// One packet, by one ReadU8 and one Seek past its data. PLUGIN_OK with *complete telling whether
// the rows are complete, or the code of the failure.
int StepOnePacket(InputFile& file, const RleImage& image, RleProgress& progress,
                  bool* complete) noexcept {
  std::uint8_t packetHeader = 0;
  const int got = ReadU8(file, &packetHeader);
  if (got != 1) return got < 0 ? PLUGIN_ERR_STREAM : PLUGIN_ERR_IMAGE_DATA;
  --progress.remaining;
  const std::uint32_t pixels = (packetHeader & TGA_PACKET_COUNT_MASK) + 1u;
  const std::uint32_t data = PacketDataSize(image, packetHeader, pixels);
  if (data > progress.remaining) return PLUGIN_ERR_FORMAT;
  if (file.Seek(data, platform::SEEK_FROM_CURRENT) < 0) return PLUGIN_ERR_FILE_READ;
  progress.remaining -= data;
  AddPixels(image, pixels, progress);
  *complete = progress.rows >= image.height;
  if (!*complete && progress.remaining == 0) return PLUGIN_ERR_IMAGE_DATA;
  return PLUGIN_OK;
}

// The packets walked in place: their bytes (headers and data), their number and their pixels.
struct PacketSpan {
  std::uint32_t bytes;
  std::uint64_t packets;
  std::uint64_t pixels;
};

// Where run packets of one pixel value follow each other, their headers stand a fixed step
// apart: a chunk of CHUNK_BYTES bytes is checked and counted a word at a time instead of a
// header at a time. The patterns mark the header bytes of a chunk that starts at a header; words
// and patterns are both copied from bytes, so the host's byte order does not matter.
constexpr std::uint32_t CHUNK_WORDS = 2;
constexpr std::uint32_t CHUNK_BYTES = CHUNK_WORDS * sizeof(std::uint64_t);
constexpr std::uint32_t MAX_PACKET_PIXELS = TGA_PACKET_COUNT_MASK + 1u;

struct RunChunk {
  std::uint64_t runBits[CHUNK_WORDS];    // bit 7 of every header byte
  std::uint64_t countBits[CHUNK_WORDS];  // the count bits of every header byte
  std::uint32_t packets;                 // headers in the chunk
  std::uint32_t advance;                 // from the chunk's first header to the next after it
};

// A chunk is worth its checks when it holds at least two headers.
bool RunChunkOf(std::uint32_t runStep, RunChunk* chunk) noexcept {
  if (runStep > CHUNK_BYTES / 2) return false;
  std::uint8_t runBytes[CHUNK_BYTES] = {};
  std::uint8_t countBytes[CHUNK_BYTES] = {};
  chunk->packets = 0;
  for (std::uint32_t at = 0; at < CHUNK_BYTES; at += runStep) {
    runBytes[at] = TGA_PACKET_RUN_BIT;
    countBytes[at] = TGA_PACKET_COUNT_MASK;
    ++chunk->packets;
  }
  chunk->advance = chunk->packets * runStep;
  std::memcpy(chunk->runBits, runBytes, CHUNK_BYTES);
  std::memcpy(chunk->countBits, countBytes, CHUNK_BYTES);
  return true;
}

// The sum of the eight bytes of a word: pairs of bytes in 16-bit lanes, then the lanes added up
// in the top lane by one multiplication (each lane well below 2^16).
std::uint32_t SumOfBytes(std::uint64_t word) noexcept {
  constexpr std::uint64_t LOW_BYTES = 0x00FF00FF00FF00FFull;
  constexpr std::uint64_t LANES = 0x0001000100010001ull;
  const std::uint64_t pairs = (word & LOW_BYTES) + ((word >> 8) & LOW_BYTES);
  return static_cast<std::uint32_t>((pairs * LANES) >> 48);
}

// The pixels of the chunk at bytes when every header in it is a run packet's, else 0.
std::uint32_t RunChunkPixels(const RunChunk& chunk, const std::uint8_t* bytes) noexcept {
  std::uint64_t words[CHUNK_WORDS];
  std::memcpy(words, bytes, CHUNK_BYTES);
  std::uint64_t counts = 0;
  for (std::uint32_t i = 0; i < CHUNK_WORDS; ++i) {
    if ((words[i] & chunk.runBits[i]) != chunk.runBits[i]) return 0;
    // Count bytes are at most 0x7F: two of them add up in one byte without a carry.
    counts += words[i] & chunk.countBits[i];
  }
  return SumOfBytes(counts) + chunk.packets;
}

// Walks the packets whose headers lie in bytes[0, size). Stops at the end of the bytes; before a
// packet that would take all that remains of the file or more, where StepOnePacket tells a
// complete image from codes 6 and 14; and after the packet that brings the pixels to missing.
// A chunk of run packets is taken whole only when it ends well before all three.
PacketSpan WalkInPlace(const std::uint8_t* bytes, std::uint32_t size, const RleImage& image,
                       std::uint32_t remaining, std::uint64_t missing) noexcept {
  const std::uint32_t runStep = 1 + image.bytesPerPixel;
  RunChunk chunk{};
  const bool chunked = RunChunkOf(runStep, &chunk);
  const std::uint64_t chunkPixels = std::uint64_t{chunk.packets} * MAX_PACKET_PIXELS;
  std::uint32_t at = 0;
  std::uint64_t packets = 0;
  std::uint64_t pixels = 0;
  while (at < size) {
    if (chunked && size - at >= CHUNK_BYTES && remaining - at > chunk.advance &&
        missing - pixels > chunkPixels) {
      const std::uint32_t chunkPixelCount = RunChunkPixels(chunk, bytes + at);
      if (chunkPixelCount != 0) {
        at += chunk.advance;
        packets += chunk.packets;
        pixels += chunkPixelCount;
        continue;
      }
    }
    const std::uint8_t packetHeader = bytes[at];
    const std::uint32_t count = (packetHeader & TGA_PACKET_COUNT_MASK) + 1u;
    // A branch rather than a select: a run's step then does not wait for its header's load,
    // and the long stretches of one packet kind are predicted.
    std::uint32_t next;
    if ((packetHeader & TGA_PACKET_RUN_BIT) != 0) {
      next = at + runStep;
    } else {
      next = at + 1 + (count * image.bitsPerPixel + 7) / 8;
    }
    if (next >= remaining) break;
    at = next;
    ++packets;
    pixels += count;
    if (pixels >= missing) break;
  }
  return {at, packets, pixels};
}

// Walks the packets the read-ahead block holds from the current position, as StepOnePacket
// would one by one: the same bytes, seeks and pixels. False when it walked none (at the end of
// the block, before a fault, or at a packet that only StepOnePacket may take).
bool WalkBufferedPackets(InputFile& file, const RleImage& image, RleProgress& progress,
                         bool* complete) noexcept {
  const InputFile::Window window = file.BufferedWindow();
  // Each packet is at least two bytes, so a window never holds more packets than bytes.
  if (window.size == 0 || file.SeeksBeforeFault() < window.size) return false;
  const std::uint64_t missing = (image.height - progress.rows) * image.width - progress.column;
  const PacketSpan span =
      WalkInPlace(window.bytes, window.size, image, progress.remaining, missing);
  if (span.packets == 0) return false;
  file.SkipWalked(span.bytes, span.packets);
  progress.remaining -= span.bytes;
  AddPixels(image, span.pixels, progress);
  *complete = progress.rows >= image.height;
  return true;
}

// What remains of the file is counted in a local inside the loop and handed back at the end;
// every byte walked is a byte taken from it.
template <bool IN_PLACE>
int Walk(InputFile& file, const RleImage& image, std::uint32_t* left,
         std::uint64_t* total) noexcept {
  RleProgress progress{*left, 0, 0};
  int result = progress.remaining == 0 ? PLUGIN_ERR_IMAGE_DATA : PLUGIN_OK;
  bool complete = false;
  while (result == PLUGIN_OK && !complete) {
    if (IN_PLACE && WalkBufferedPackets(file, image, progress, &complete)) continue;
    result = StepOnePacket(file, image, progress, &complete);
  }
  *total = *left - progress.remaining;
  *left = progress.remaining;
  return result;
}

}  // namespace

RleImage RleImageOf(const TgaHeader& header) noexcept {
  const std::uint32_t depth = header.pixelDepth;
  return {(depth + 7) / 8, depth == TGA_DEPTH_15 ? TGA_DEPTH_15_BITS : depth,
          static_cast<std::uint64_t>(header.width), static_cast<std::uint64_t>(header.height)};
}

int WalkRlePackets(InputFile& file, const RleImage& image, std::uint32_t* remaining,
                   std::uint64_t* total) noexcept {
  return Walk<true>(file, image, remaining, total);
}

int WalkRlePacketsOneByOne(InputFile& file, const RleImage& image, std::uint32_t* remaining,
                           std::uint64_t* total) noexcept {
  return Walk<false>(file, image, remaining, total);
}

}  // namespace zda
