// The walk of a TGA file's run-length packets, as the plug-in measured them: a header byte, then
// one pixel value (a run packet) or as many as the packet covers (a raw packet). The rules judge
// what it counts in the image data of a file the plug-in analysed; the cause of a failure counts
// the packets that stand before the structure they ran into.
#pragma once

#include <cstdint>
#include <optional>

#include "file_bytes.h"

namespace zda::dump {

struct PacketRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// Bytes a TGA pixel (or colour-map index) takes: 15 bits in two bytes; none for an undefined
// depth.
[[nodiscard]] std::optional<std::uint64_t> TgaPixelBytes(std::uint64_t depth);

// What one walk of the packets of a range of the file found.
struct PacketCount {
  std::uint64_t crossings = 0;           // packets that run from one scan line into the next
  PacketRange firstCrossing;             // the first of them
  std::uint64_t pixels = 0;              // held by the packets that start in the range
  std::uint64_t wholePixels = 0;         // held by the packets that also end in it
  std::optional<PacketRange> pastImage;  // the first packet that runs past the image's last pixel
};

// Walks the packets that start in [offset, offset + size) of pixels of pixelBytes bytes, in scan
// lines of width pixels, in an image of imagePixels.
[[nodiscard]] PacketCount WalkTgaPackets(FileBytes& bytes, std::uint64_t offset, std::uint64_t size,
                                         std::uint64_t width, std::uint64_t imagePixels,
                                         std::uint64_t pixelBytes);

}  // namespace zda::dump
