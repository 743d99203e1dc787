#include "tga/rle_packet_walk.h"

#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "error/last_error.h"
#include "stream/readers.h"

namespace zda {
namespace {

// Where a walk stands: what remains of the file, and the column and rows filled so far.
struct RleProgress {
  std::uint32_t remaining;
  std::uint64_t column;
  std::uint64_t rows;
  std::uint32_t packetData;  // of the last packet whose header was read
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
  progress.packetData = data;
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
// apart: a chunk of CHUNK_BYTES bytes is then checked and counted a word at a time instead of a
// header at a time. The patterns mark the header bytes of a chunk that starts at a header; words
// and patterns are both made from bytes, so the host's byte order does not matter.
constexpr std::uint32_t CHUNK_WORDS = 4;
constexpr std::uint32_t CHUNK_BYTES = CHUNK_WORDS * sizeof(std::uint64_t);
constexpr std::uint32_t MAX_PACKET_PIXELS = TGA_PACKET_COUNT_MASK + 1u;

using ChunkWords = std::array<std::uint64_t, CHUNK_WORDS>;
using ChunkBytes = std::array<std::uint8_t, CHUNK_BYTES>;

template <std::uint32_t RUN_STEP>
struct RunChunk {
  static constexpr std::uint32_t PACKETS = (CHUNK_BYTES + RUN_STEP - 1) / RUN_STEP;
  // From the chunk's first header to the first header after the chunk.
  static constexpr std::uint32_t ADVANCE = PACKETS * RUN_STEP;
  static constexpr std::uint64_t MAX_PIXELS = std::uint64_t{PACKETS} * MAX_PACKET_PIXELS;

  static constexpr ChunkBytes HeaderBytes(std::uint8_t headerBits) {
    ChunkBytes bytes{};
    for (std::uint32_t at = 0; at < CHUNK_BYTES; at += RUN_STEP) bytes[at] = headerBits;
    return bytes;
  }
  static constexpr std::uint32_t HeaderMask() {
    std::uint32_t mask = 0;
    for (std::uint32_t at = 0; at < CHUNK_BYTES; at += RUN_STEP) mask |= 1u << at;
    return mask;
  }
  // One bit for each byte of the chunk, set for the headers.
  static constexpr std::uint32_t RUN_MASK = HeaderMask();
  alignas(16) static constexpr ChunkBytes COUNT_BYTES = HeaderBytes(TGA_PACKET_COUNT_MASK);
  static constexpr ChunkWords RUN_BITS = std::bit_cast<ChunkWords>(HeaderBytes(TGA_PACKET_RUN_BIT));
  static constexpr ChunkWords COUNT_BITS = std::bit_cast<ChunkWords>(COUNT_BYTES);
};

#if defined(__SSE2__)

// The pixels of the chunk at bytes when every header in it is a run packet's, else 0: the top
// bit of every byte in one mask, the count bits added up by the sums of absolute differences.
template <std::uint32_t RUN_STEP>
std::uint32_t RunChunkPixels(const std::uint8_t* bytes) noexcept {
  using Chunk = RunChunk<RUN_STEP>;
  static_assert(CHUNK_BYTES == 2 * sizeof(__m128i));
  const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16));
  const auto topBits = static_cast<std::uint32_t>(_mm_movemask_epi8(low)) |
                       (static_cast<std::uint32_t>(_mm_movemask_epi8(high)) << 16);
  if ((topBits & Chunk::RUN_MASK) != Chunk::RUN_MASK) return 0;
  const __m128i countLow =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chunk::COUNT_BYTES.data()));
  const __m128i countHigh =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(Chunk::COUNT_BYTES.data() + 16));
  const __m128i zero = _mm_setzero_si128();
  const __m128i sums = _mm_add_epi64(_mm_sad_epu8(_mm_and_si128(low, countLow), zero),
                                     _mm_sad_epu8(_mm_and_si128(high, countHigh), zero));
  const auto counts = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums)) +
                      static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
  return counts + Chunk::PACKETS;
}

#else

// The bytes of a word added up by pairs into 16-bit lanes.
std::uint64_t ByteLanes(std::uint64_t word) noexcept {
  constexpr std::uint64_t LOW_BYTES = 0x00FF00FF00FF00FFull;
  return (word & LOW_BYTES) + ((word >> 8) & LOW_BYTES);
}

// The pixels of the chunk at bytes when every header in it is a run packet's, else 0.
template <std::uint32_t RUN_STEP>
std::uint32_t RunChunkPixels(const std::uint8_t* bytes) noexcept {
  using Chunk = RunChunk<RUN_STEP>;
  ChunkWords words;
  std::memcpy(words.data(), bytes, CHUNK_BYTES);
  std::uint64_t missingRunBits = 0;
  for (std::uint32_t i = 0; i < CHUNK_WORDS; ++i) {
    missingRunBits |= (words[i] & Chunk::RUN_BITS[i]) ^ Chunk::RUN_BITS[i];
  }
  if (missingRunBits != 0) return 0;
  // Count bytes are at most 0x7F, so two add up in a byte without a carry; every 16-bit lane
  // then stays far below its limit, and one multiplication adds the lanes up in the top lane.
  std::uint64_t lanes = 0;
  for (std::uint32_t i = 0; i < CHUNK_WORDS; i += 2) {
    lanes +=
        ByteLanes((words[i] & Chunk::COUNT_BITS[i]) + (words[i + 1] & Chunk::COUNT_BITS[i + 1]));
  }
  constexpr std::uint64_t ADD_LANES = 0x0001000100010001ull;
  return static_cast<std::uint32_t>((lanes * ADD_LANES) >> 48) + Chunk::PACKETS;
}

#endif

// Walks the packets whose headers lie in bytes[0, size). Stops at the end of the bytes; before a
// packet that would take all that remains of the file or more, where StepOnePacket tells a
// complete image from codes 6 and 14; and after the packet that brings the pixels to missing.
// With a RUN_STEP (the bytes of a run packet), chunks of run packets are taken whole while they
// end well before all three.
template <std::uint32_t RUN_STEP>
PacketSpan WalkInPlace(const std::uint8_t* bytes, std::uint32_t size, const RleImage& image,
                       std::uint32_t remaining, std::uint64_t missing) noexcept {
  using Chunk = RunChunk<RUN_STEP == 0 ? 1 : RUN_STEP>;
  const std::uint32_t runStep = 1 + image.bytesPerPixel;
  // A chunk may start at or before chunkLimit, and while fewer pixels than pixelLimit are walked.
  std::uint32_t chunkLimit = 0;
  std::uint64_t pixelLimit = 0;
  if (RUN_STEP != 0 && size >= CHUNK_BYTES && remaining > Chunk::ADVANCE &&
      missing > Chunk::MAX_PIXELS) {
    const std::uint32_t lastInBytes = size - CHUNK_BYTES;
    const std::uint32_t lastInFile = remaining - Chunk::ADVANCE - 1;
    chunkLimit = lastInBytes < lastInFile ? lastInBytes : lastInFile;
    pixelLimit = missing - Chunk::MAX_PIXELS;
  }
  std::uint32_t at = 0;
  std::uint64_t packets = 0;
  std::uint64_t pixels = 0;
  // Chunks are tried after two run packets in a row: where the kinds mix, a failing try would
  // cost more than it saves.
  std::uint32_t runsInRow = 0;
  while (at < size) {
    if constexpr (RUN_STEP != 0) {
      if (runsInRow >= 2) {
        runsInRow = 0;
        while (at <= chunkLimit && pixels < pixelLimit) {
          const std::uint32_t chunkPixels = RunChunkPixels<RUN_STEP>(bytes + at);
          if (chunkPixels == 0) break;
          at += Chunk::ADVANCE;
          packets += Chunk::PACKETS;
          pixels += chunkPixels;
        }
        if (at >= size) break;
      }
    }
    const std::uint8_t packetHeader = bytes[at];
    const std::uint32_t count = (packetHeader & TGA_PACKET_COUNT_MASK) + 1u;
    // A branch rather than a select: a run's step then does not wait for its header's load,
    // and the long stretches of one packet kind are predicted.
    std::uint32_t next;
    if ((packetHeader & TGA_PACKET_RUN_BIT) != 0) {
      next = at + runStep;
      ++runsInRow;
    } else {
      next = at + 1 + (count * image.bitsPerPixel + 7) / 8;
      runsInRow = 0;
    }
    if (next >= remaining) break;
    at = next;
    ++packets;
    pixels += count;
    if (pixels >= missing) break;
  }
  return {at, packets, pixels};
}

// The walk for the image's run packets: chunked for pixels of 1 to 4 bytes, the depths that
// writers use.
PacketSpan WalkInPlaceFor(const std::uint8_t* bytes, std::uint32_t size, const RleImage& image,
                          std::uint32_t remaining, std::uint64_t missing) noexcept {
  switch (1 + image.bytesPerPixel) {
    case 2:
      return WalkInPlace<2>(bytes, size, image, remaining, missing);
    case 3:
      return WalkInPlace<3>(bytes, size, image, remaining, missing);
    case 4:
      return WalkInPlace<4>(bytes, size, image, remaining, missing);
    case 5:
      return WalkInPlace<5>(bytes, size, image, remaining, missing);
    default:
      return WalkInPlace<0>(bytes, size, image, remaining, missing);
  }
}

// Walks the packets the read-ahead block holds from the current position, as StepOnePacket
// would one by one: the same bytes, seeks and pixels. False when it walked none (at the end of
// the block, before a fault, or at a packet that only StepOnePacket may take).
bool WalkBufferedPackets(InputFile& file, const RleImage& image, RleProgress& progress,
                         bool* complete) noexcept {
  const InputFile::Window window = file.BufferedWindow();
  if (window.size == 0) return false;
  const std::uint64_t missing = (image.height - progress.rows) * image.width - progress.column;
  const PacketSpan span =
      WalkInPlaceFor(window.bytes, window.size, image, progress.remaining, missing);
  if (span.packets == 0) return false;
  file.Advance(span.bytes, span.packets);
  progress.remaining -= span.bytes;
  AddPixels(image, span.pixels, progress);
  *complete = progress.rows >= image.height;
  return true;
}

// What remains of the file is counted in a local inside the loop and handed back at the end;
// every byte walked is a byte taken from it.
template <bool IN_PLACE>
RleWalkEnd Walk(InputFile& file, const RleImage& image, std::uint32_t* left) noexcept {
  RleProgress progress{*left, 0, 0, 0};
  int result = progress.remaining == 0 ? PLUGIN_ERR_IMAGE_DATA : PLUGIN_OK;
  bool complete = false;
  while (result == PLUGIN_OK && !complete) {
    if (IN_PLACE && WalkBufferedPackets(file, image, progress, &complete)) continue;
    result = StepOnePacket(file, image, progress, &complete);
  }
  const RleWalkEnd end{result, *left - progress.remaining, progress.rows, progress.packetData};
  *left = progress.remaining;
  return end;
}

}  // namespace

RleImage RleImageOf(const TgaHeader& header) noexcept {
  const std::uint32_t depth = header.pixelDepth;
  return {(depth + 7) / 8, depth == TGA_DEPTH_15 ? TGA_DEPTH_15_BITS : depth,
          static_cast<std::uint64_t>(header.width), static_cast<std::uint64_t>(header.height)};
}

RleWalkEnd WalkRlePackets(InputFile& file, const RleImage& image,
                          std::uint32_t* remaining) noexcept {
  return Walk<true>(file, image, remaining);
}

RleWalkEnd WalkRlePacketsOneByOne(InputFile& file, const RleImage& image,
                                  std::uint32_t* remaining) noexcept {
  return Walk<false>(file, image, remaining);
}

}  // namespace zda
