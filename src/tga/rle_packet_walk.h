// The walk over run-length packets behind ScanRlePackets. Two walks give the same results: one
// that reads each packet header and seeks past each packet's data, and one that walks the
// packets in place in the file's read-ahead block and takes the first walk's steps only where
// the block ends, near the end of what remains, near the last row, and before an injected fault.
#pragma once

#include <cstdint>

#include "stream/input_file.h"
#include "tga/tga_layout.h"

namespace zda {

// What the walk needs from the header: the pixel sizes and the rows to complete.
struct RleImage {
  std::uint32_t bytesPerPixel;  // a run packet's one value
  std::uint32_t bitsPerPixel;   // raw packets; 15-bit pixels count as 16
  std::uint64_t width;
  std::uint64_t height;
};

// For a header with an image (width, height and pixel depth above 0).
[[nodiscard]] RleImage RleImageOf(const TgaHeader& header) noexcept;

// Where a walk ended: PLUGIN_OK once the rows are complete, or the code of the failure, with what
// a reason needs to say where.
struct RleWalkEnd {
  int code;
  std::uint64_t total;       // the bytes walked, failed packets included as far as they were taken
  std::uint64_t rows;        // the rows complete
  std::uint32_t packetData;  // after a failure: the data bytes of the packet it stopped at
};

// Each walks the packets from the current position until the rows are complete. *remaining is
// what remains of the file (in/out).
[[nodiscard]] RleWalkEnd WalkRlePackets(InputFile& file, const RleImage& image,
                                        std::uint32_t* remaining) noexcept;
[[nodiscard]] RleWalkEnd WalkRlePacketsOneByOne(InputFile& file, const RleImage& image,
                                                std::uint32_t* remaining) noexcept;

}  // namespace zda
