/*
 * Counts run packets eight at a time, so that a caller can step over them without looking at each.
 * PassRunPackets picks the PassGroups instance for the pixel size; packets left after the last
 * whole group are not counted.
 */
#include "host/picture/run_packets.h"

#include "tga/tga_layout.h"

namespace zda::picture {

namespace {

constexpr std::size_t GROUP_PACKETS = 8;

template <std::size_t STEP>
RunStretch PassGroups(std::span<const std::uint8_t> bytes, std::uint64_t room) {
  constexpr std::size_t GROUP_BYTES = GROUP_PACKETS * STEP;
  RunStretch stretch;
  const std::uint8_t* at = bytes.data();
  for (std::size_t left = bytes.size(); left >= GROUP_BYTES; left -= GROUP_BYTES) {
    unsigned runs = TGA_PACKET_RUN_BIT;
    // A header stores its pixel count less one, hence the start at 8: eight headers of 0x81 make 8
    // + 8 = 16 pixels.
    unsigned pixels = GROUP_PACKETS;
    for (std::size_t i = 0; i < GROUP_PACKETS; ++i) {
      runs &= at[i * STEP];
      pixels += at[i * STEP] & TGA_PACKET_COUNT_MASK;
    }
    // One raw header clears runs and rejects the whole group, as does reaching room exactly.
    if (runs == 0 || stretch.pixels + pixels >= room) break;
    stretch.bytes += GROUP_BYTES;
    stretch.packets += GROUP_PACKETS;
    stretch.pixels += pixels;
    at += GROUP_BYTES;
  }
  return stretch;
}

}  // namespace

RunStretch PassRunPackets(std::span<const std::uint8_t> bytes, std::uint64_t pixelBytes,
                          std::uint64_t room) {
  // Most packets of a picture with raw stretches are raw: they leave at the first byte.
  if (bytes.empty() || (bytes[0] & TGA_PACKET_RUN_BIT) == 0) return {};
  switch (pixelBytes) {
    case 1:
      return PassGroups<2>(bytes, room);
    case 2:
      return PassGroups<3>(bytes, room);
    case 3:
      return PassGroups<4>(bytes, room);
    case 4:
      return PassGroups<5>(bytes, room);
    default:
      return {};
  }
}

}  // namespace zda::picture
