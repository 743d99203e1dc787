#include "tga_packets.h"

#include <algorithm>
#include <span>
#include <vector>

#include "tga/tga_layout.h"

namespace zda::dump {

namespace {

class PacketWalk {
 public:
  PacketWalk(FileBytes& bytes, std::uint64_t width, std::uint64_t imagePixels,
             std::uint64_t pixelBytes)
      : bytes_(bytes), width_(width), imagePixels_(imagePixels), pixelBytes_(pixelBytes) {}

  // The image data is read a piece at a time into a buffer no larger than itself, not mapped: a
  // mapped file that another process cuts short ends the program with SIGBUS, where a read only
  // comes up short. The copy costs little beside the walk.
  PacketCount Run(std::uint64_t offset, std::uint64_t size) {
    end_ = offset + size;
    std::uint64_t position = offset;
    std::vector<std::uint8_t> buffer(
        static_cast<std::size_t>(std::min<std::uint64_t>(BUFFER_BYTES, size)));
    while (position < end_) {
      const std::uint64_t left = end_ - position;
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), left));
      const std::span<const std::uint8_t> piece(
          buffer.data(), bytes_.ReadAt(position, std::span(buffer.data(), want)));
      // Whole packets only, but for the last piece of the data, which holds the last packet.
      const bool last = piece.size() == left;
      if (piece.empty() || (!last && piece.size() <= MAX_PACKET_BYTES)) break;  // the file changed
      position += Walk(piece, last ? piece.size() : piece.size() - MAX_PACKET_BYTES, position);
    }
    return count_;
  }

 private:
  static constexpr std::size_t BUFFER_BYTES = 1024 * 1024;
  static constexpr std::size_t MAX_PACKET_BYTES = 1 + 128 * 4;

  // Walks the packets that start before stop in bytes, which begin at the file offset base; the
  // index where the next packet starts (past stop, and past the bytes for the last packet).
  std::size_t Walk(std::span<const std::uint8_t> bytes, std::size_t stop, std::uint64_t base) {
    std::size_t at = 0;
    while (at < stop) {
      const unsigned header = bytes[at];
      const std::uint64_t pixels = (header & TGA_PACKET_COUNT_MASK) + 1;
      const std::uint64_t size =
          1 + ((header & TGA_PACKET_RUN_BIT) != 0 ? 1 : pixels) * pixelBytes_;
      Count(PacketRange{base + at, size}, pixels);
      at += static_cast<std::size_t>(size);
    }
    return at;
  }

  void Count(const PacketRange& packet, std::uint64_t pixels) {
    count_.pixels += pixels;
    if (packet.size <= end_ - packet.offset) count_.wholePixels += pixels;
    if (count_.pixels > imagePixels_ && !count_.pastImage) count_.pastImage = packet;
    column_ += pixels;
    if (column_ < width_) return;
    if (column_ > width_ && count_.crossings++ == 0) count_.firstCrossing = packet;
    column_ %= width_;
  }

  FileBytes& bytes_;
  std::uint64_t width_;
  std::uint64_t imagePixels_;
  std::uint64_t pixelBytes_;
  std::uint64_t end_ = 0;
  std::uint64_t column_ = 0;
  PacketCount count_;
};

}  // namespace

std::optional<std::uint64_t> TgaPixelBytes(std::uint64_t depth) {
  switch (depth) {
    case 8:
      return 1;
    case 15:
    case 16:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return std::nullopt;
  }
}

PacketCount WalkTgaPackets(FileBytes& bytes, std::uint64_t offset, std::uint64_t size,
                           std::uint64_t width, std::uint64_t imagePixels,
                           std::uint64_t pixelBytes) {
  return PacketWalk(bytes, width, imagePixels, pixelBytes).Run(offset, size);
}

}  // namespace zda::dump
