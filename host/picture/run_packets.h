// Stretches of TGA run packets taken a group at a time. Where runs follow each other (the worst
// case of run-length data, a packet for every pixel or two), their headers stand a fixed step
// apart, so a group of them is checked and counted without a branch a packet: the walks of the
// image data then keep up with a plain read of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace zda::picture {

struct RunStretch {
  std::size_t bytes = 0;  // headers and values
  std::uint64_t packets = 0;
  std::uint64_t pixels = 0;
};

// The run packets at the start of bytes, each a header and one value of pixelBytes (1 to 4; none
// for any other size), taken in whole groups while every header of a group is a run's and their
// pixels stay below room: none of the packets taken reaches the end of the room (a scan line).
[[nodiscard]] RunStretch PassRunPackets(std::span<const std::uint8_t> bytes,
                                        std::uint64_t pixelBytes, std::uint64_t room);

}  // namespace zda::picture
