/*
 * Decodes TGA and Sun raster pictures into RGBA rows, and traces screen pixels to file bytes and
 * back. Decode comes first: it works out the layout from the header, loads the colour map, then
 * fetches and converts one stored row after another, saving the run-length state at row starts as
 * checkpoints. Locate and PixelsOf lean on that layout, the checkpoints and the count of decoded
 * pixels. For run-length data they decode again from a checkpoint, so nothing is kept per pixel.
 * Until Decode has reached the rows, neither finds image data.
 */
#include "host/picture/picture_decoder.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "host/picture/run_packets.h"
#include "sunraster/sun_raster_layout.h"
#include "tga/tga_layout.h"

namespace zda::picture {

namespace {

constexpr std::size_t kWindow = std::size_t{256} << 10;
// Checkpoints kept at most; taller pictures keep one every few rows.
constexpr std::uint64_t kMaxCheckpoints = 65536;
constexpr std::uint8_t kSunEscape = 0x80;

// Reads a source front to back through a window, so that the decoding loops touch memory only.
class Cursor {
 public:
  // base_ is the source offset of the window's first byte, and cur_ and end_ bound the bytes not
  // yet consumed. The window starts empty, so the first access refills it.
  Cursor(ByteSource& source, std::uint64_t at) : source_(source), window_(kWindow), base_(at) {}

  [[nodiscard]] std::uint64_t Offset() const {
    return base_ + static_cast<std::uint64_t>(cur_ - window_.data());
  }

  void Seek(std::uint64_t at) {
    const std::uint64_t held = static_cast<std::uint64_t>(end_ - window_.data());
    if (at >= base_ && at - base_ <= held) {
      cur_ = window_.data() + (at - base_);
      return;
    }
    base_ = at;
    cur_ = end_ = window_.data();
  }

  [[nodiscard]] bool Byte(std::uint8_t& out) {
    if (cur_ == end_ && !Refill()) return false;
    out = *cur_++;
    return true;
  }

  // Copies up to count bytes; fewer only where the source ends.
  [[nodiscard]] std::size_t Read(std::uint8_t* out, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
      // A refill that gets nothing means the source has ended, and done then tells the caller how
      // far it came.
      if (cur_ == end_ && !Refill()) break;
      const std::size_t take = std::min(count - done, static_cast<std::size_t>(end_ - cur_));
      std::memcpy(out + done, cur_, take);
      cur_ += take;
      done += take;
    }
    return done;
  }

  // Moves past up to count bytes, which are read all the same; fewer only where the source ends.
  [[nodiscard]] std::size_t Pass(std::size_t count) {
    // Reading instead of jumping lets a file that is cut short fail here at the same offset as it
    // would in Read.
    std::size_t done = 0;
    while (done < count) {
      if (cur_ == end_ && !Refill()) break;
      const std::size_t take = std::min(count - done, static_cast<std::size_t>(end_ - cur_));
      cur_ += take;
      done += take;
    }
    return done;
  }

  // The bytes held from the current one on (refilled when none are), for the loops that scan.
  [[nodiscard]] std::span<const std::uint8_t> Held() {
    // An empty span means the source has ended. The span points into the window, so it is good
    // only until the next refill, which overwrites it.
    if (cur_ == end_) (void)Refill();
    return {cur_, static_cast<std::size_t>(end_ - cur_)};
  }
  // Precondition: count is at most the size of the span Held returned, as cur_ must not pass end_.
  void Skip(std::size_t count) { cur_ += count; }

 private:
  [[nodiscard]] bool Refill() {
    // Taken before cur_ is reset, because Offset is worked out from both. When nothing is read the
    // window is left empty and Offset stays at the place where the source ended, which the stop
    // reports use.
    base_ = Offset();
    const std::size_t got = source_.ReadAt(base_, window_);
    cur_ = window_.data();
    end_ = cur_ + got;
    return got != 0;
  }

  ByteSource& source_;
  std::vector<std::uint8_t> window_;
  std::uint64_t base_;
  // window_ must stay declared above these two, as members are initialised in the order of their
  // declaration.
  const std::uint8_t* cur_ = window_.data();
  const std::uint8_t* end_ = window_.data();
};

// The stored form of a pixel, which picks the branch in Convert. Two kinds may share a branch:
// TgaRgb24 and SunBgr24 both store blue first.
enum class PixelKind : std::uint8_t {
  TgaIndex8,
  TgaIndex16,
  TgaRgb15,
  TgaRgb16,
  TgaRgb24,
  TgaRgb32,
  TgaGrey8,
  TgaGreyAlpha16,
  SunBit1,
  SunIndex8,
  SunGrey8,
  SunBgr24,
  SunRgb24,
  SunXbgr32,
  SunXrgb32,
};

// The state of a run-length stream between two pixels: where the next byte is, and how much of
// the current packet is left to hand out.
struct Checkpoint {
  // Where reading goes on: inside a raw packet the next pixel's bytes, inside a run the byte after
  // its value. That is why the value itself is kept here.
  std::uint64_t offset = 0;
  std::uint32_t remaining = 0;  // pixels (TGA) or bytes (Sun) of the current packet still due
  bool run = false;
  std::array<std::uint8_t, 4> value{};
  std::uint64_t packetNumber = 0;  // the number of the next packet to start
  std::uint64_t packetOffset = 0;  // the current packet's first byte
};

// A stretch of one stored row that one packet (or the raw data) made: row bytes [begin, end).
struct Piece {
  // A packet that runs over a row's end gives one piece for each row it touches, all with the same
  // packetOffset.
  std::uint32_t storedRow;
  std::uint64_t begin, end;
  bool run;
  std::uint64_t sourceOffset;  // run: the value's bytes; literal: the bytes of row byte `begin`
  std::uint32_t valueSize;
  std::uint64_t packetOffset;
  std::uint32_t packetSize;
  std::uint32_t headerSize;
  std::uint64_t packetNumber;
};

// Spreads 0 to 31 over 0 to 255, rounding down: 31 gives 255, and 16 gives 4080 / 31 = 131.
[[nodiscard]] constexpr std::uint8_t Scale5(unsigned v) {
  return static_cast<std::uint8_t>(v * 255u / 31u);
}

// Five bits each of red, green and blue from bit 14 down, with bit 15 as the alpha when it is
// asked for. 0x7C00 is then a transparent red and 0xFC00 an opaque one; without alpha both are
// opaque.
[[nodiscard]] Rgba From16(unsigned v, bool alpha) {
  return {Scale5(v >> 10 & 31u), Scale5(v >> 5 & 31u), Scale5(v & 31u),
          static_cast<std::uint8_t>(!alpha || (v & 0x8000u) != 0 ? 255 : 0)};
}

[[nodiscard]] StopPlace NotDecoded(const char* why) {
  StopPlace stop;
  stop.reason = StopReason::NotDecoded;
  stop.detail = why;
  return stop;
}

}  // namespace

struct PictureDecoder::Impl {
  PictureHeader header;
  // Held by reference, so the source must outlive the decoder; the header is a copy.
  ByteSource& source;
  DecodeLimits limits;

  // What the header says, worked out once.
  PixelKind kind = PixelKind::TgaRgb24;
  bool sun = false;
  bool rle = false;
  std::uint32_t bytesPerPixel = 0;  // 0: one bit a pixel
  std::uint64_t rowBytes = 0;       // stored, padding included
  std::uint64_t dataOffset = 0;
  bool alpha = false;
  bool topOrigin = false;
  bool rightToLeft = false;
  std::uint32_t interleave = 1;
  bool mapped = false;
  std::uint32_t firstEntry = 0;
  std::uint32_t mapEntries = 0;
  std::uint32_t entryBytes = 0;
  std::vector<Rgba> palette;

  // What decoding found.
  std::vector<Checkpoint> checkpoints;
  std::uint32_t checkpointStride = 1;
  PictureSummary summary;

  Impl(const PictureHeader& h, ByteSource& s, DecodeLimits l) : header(h), source(s), limits(l) {}

  [[nodiscard]] std::uint32_t Width() const { return header.width; }
  [[nodiscard]] std::uint32_t Height() const { return header.height; }

  // ---- the header's meaning -------------------------------------------------------------

  [[nodiscard]] StopPlace LayOutTga() {
    const TgaPictureFields& t = header.tga;
    topOrigin = (t.descriptor & TGA_DESCRIPTOR_TOP_ORIGIN) != 0;
    rightToLeft = (t.descriptor & 0x10) != 0;
    const unsigned interleaveBits = t.descriptor >> TGA_DESCRIPTOR_INTERLEAVE_SHIFT;
    if (interleaveBits == 3) return NotDecoded("interleaving value 3, which TGA reserves");
    // The values 0, 1 and 2 become steps of 1, 2 and 4 lines.
    interleave = interleaveBits == 0 ? 1 : interleaveBits * 2;
    switch (t.imageType) {
      case TGA_TYPE_NO_IMAGE:
        return NotDecoded("image type 0: the file holds no image data");
      case 32:
      case 33:
        return NotDecoded(
            "image types 32 and 33 (Huffman, delta and run-length compression, 33 with a "
            "four-pass quadtree) are only named by the TGA format, which describes no encoding "
            "for them");
      default:
        break;
    }
    rle = (t.imageType & TGA_TYPE_RLE_BIT) != 0;
    dataOffset = t.imageDataOffset;
    // Types 9, 10 and 11 are types 1, 2 and 3 with the run-length bit set, so clearing it leaves
    // the colour model: 1 mapped, 2 true colour, 3 grey.
    const unsigned base = t.imageType & ~unsigned{TGA_TYPE_RLE_BIT};
    if ((t.imageType & TGA_TYPE_UNKNOWN_BITS) != 0 || base < 1 || base > 3) {
      return NotDecoded("an image type that TGA does not define");
    }
    // Where an extension area says what the attribute bits hold, that wins: 0 none, 1 and 2
    // data to ignore, 3 alpha, 4 pre-multiplied alpha (shown as stored, as viewers do).
    int attributes = -1;
    // A value above 4 counts as nothing said: attributes stays -1 and the rules by depth below
    // decide.
    if (t.hasAttributesType && t.attributesType <= 4) {
      attributes = t.attributesType >= 3 ? 1 : 0;
    }
    // Without word from an extension area, 32-bit pixels are taken to carry alpha even when the
    // descriptor counts no attribute bits, while 16-bit ones need that count to be non-zero.
    const bool alpha32 = attributes != 0;
    const bool alpha16 =
        attributes == 1 || (attributes < 0 && (t.descriptor & TGA_DESCRIPTOR_ATTRIBUTE_BITS) != 0);
    const unsigned depth = t.pixelDepth;
    // Colour-map entries of 16 bits: the descriptor's attribute bits describe the stored
    // pixels (the indices), so only an extension area can make the entries' top bit alpha.
    if (base == 1) return LayOutTgaMapped(attributes == 1, alpha32);
    if (base == 2) {
      switch (depth) {
        case 15:
          kind = PixelKind::TgaRgb15;
          bytesPerPixel = 2;
          break;
        case 16:
          kind = PixelKind::TgaRgb16;
          bytesPerPixel = 2;
          alpha = alpha16;
          break;
        case 24:
          kind = PixelKind::TgaRgb24;
          bytesPerPixel = 3;
          break;
        case 32:
          kind = PixelKind::TgaRgb32;
          bytesPerPixel = 4;
          alpha = alpha32;
          break;
        default:
          return NotDecoded("true-colour pixels of a depth other than 15, 16, 24 or 32");
      }
    } else {
      switch (depth) {
        case 8:
          kind = PixelKind::TgaGrey8;
          bytesPerPixel = 1;
          break;
        case 16:
          kind = PixelKind::TgaGreyAlpha16;
          bytesPerPixel = 2;
          // The second byte follows the 32-bit rule: it is alpha unless an extension area says
          // otherwise.
          alpha = alpha32;
          break;
        default:
          return NotDecoded("grey pixels of a depth other than 8 or 16");
      }
    }
    // TGA rows have no padding, so a row is a whole number of pixels. FetchTgaRle and Walk rely on
    // that when they split packets at a row's end.
    rowBytes = std::uint64_t{Width()} * bytesPerPixel;
    return {};
  }

  [[nodiscard]] StopPlace LayOutTgaMapped(bool alpha16, bool alpha32) {
    const TgaPictureFields& t = header.tga;
    if (t.colorMapType == 0) return NotDecoded("a colour-mapped image without a colour map");
    switch (t.pixelDepth) {
      case 8:
        kind = PixelKind::TgaIndex8;
        bytesPerPixel = 1;
        break;
      case 16:
        kind = PixelKind::TgaIndex16;
        bytesPerPixel = 2;
        break;
      default:
        return NotDecoded("colour-map indices of a size other than 8 or 16 bits");
    }
    switch (t.colorMapEntrySize) {
      case 15:
        entryBytes = 2;
        break;
      case 16:
        entryBytes = 2;
        alpha = alpha16;
        break;
      case 24:
        entryBytes = 3;
        break;
      case 32:
        entryBytes = 4;
        alpha = alpha32;
        break;
      default:
        return NotDecoded("colour map entries of a size other than 15, 16, 24 or 32 bits");
    }
    // Set after both switches have accepted their sizes, because PixelsOf acts on mapped even when
    // Decode stopped at the header.
    mapped = true;
    // The first index the stored map covers: with a first entry of 16 and 32 entries, the indices
    // 16 to 47 have a colour.
    firstEntry = t.firstEntryIndex;
    mapEntries = t.colorMapLength;
    rowBytes = std::uint64_t{Width()} * bytesPerPixel;
    return {};
  }

  [[nodiscard]] StopPlace LayOutSun() {
    const SunPictureFields& s = header.sun;
    sun = true;
    topOrigin = true;
    dataOffset = s.imageDataOffset;
    if (s.type > RT_FORMAT_RGB) {
      return NotDecoded("a raster type other than old, standard, byte-encoded or RGB");
    }
    rle = s.type == RT_BYTE_ENCODED;
    if (s.mapType == RMT_RAW) {
      return NotDecoded("an RMT_RAW colour map, whose layout the format leaves to the writer");
    }
    if (s.mapType != RMT_NONE && s.mapType != RMT_EQUAL_RGB) {
      return NotDecoded("a colour map type other than none or equal RGB");
    }
    // Fewer than three bytes hold no whole entry, so such a picture is treated as one without a
    // map.
    const bool haveMap = s.mapType == RMT_EQUAL_RGB && s.mapLength >= 3;
    const bool rgb = s.type == RT_FORMAT_RGB;
    switch (s.depth) {
      case 1:
        kind = PixelKind::SunBit1;
        bytesPerPixel = 0;
        mapped = haveMap;
        break;
      case 8:
        kind = haveMap ? PixelKind::SunIndex8 : PixelKind::SunGrey8;
        bytesPerPixel = 1;
        mapped = haveMap;
        break;
      case 24:
        // The raster type fixes the order of the colour bytes: RT_FORMAT_RGB stores red first, the
        // other types blue first. Depths 24 and 32 leave mapped false, so a colour map that comes
        // with them is not applied.
        kind = rgb ? PixelKind::SunRgb24 : PixelKind::SunBgr24;
        bytesPerPixel = 3;
        break;
      case 32:
        kind = rgb ? PixelKind::SunXrgb32 : PixelKind::SunXbgr32;
        bytesPerPixel = 4;
        break;
      default:
        return NotDecoded("a depth other than 1, 8, 24 or 32 bits");
    }
    if (mapped) {
      // The length counts the bytes of all three colour planes: 768 bytes make 256 entries of one
      // byte a plane.
      mapEntries = s.mapLength / 3;
      entryBytes = 1;
    }
    // Rows are padded to 16 bits. Nine pixels of 1 bit take (9 + 15) / 16 * 2 = 2 bytes; three
    // pixels of 24 bits take 87 / 16 * 2 = 10, of which one is padding.
    rowBytes = (std::uint64_t{Width()} * s.depth + 15) / 16 * 2;
    return {};
  }

  [[nodiscard]] StopPlace LayOut() {
    StopPlace stop = header.format == PictureFormat::Tga ? LayOutTga() : LayOutSun();
    // A default StopPlace reads as Complete, which is why the layout functions return {} for
    // success.
    if (stop.reason != StopReason::Complete) return stop;
    const std::uint64_t w = Width(), h = Height();
    // Dividing the limit by the height avoids a product that could overflow, and the test of h
    // keeps that division defined. The row limit covers both the stored row and its RGBA form, as
    // Decode allocates a buffer for each; it does so only after this check.
    if ((h != 0 && w > limits.maxPixels / h) || rowBytes > limits.maxRowBytes ||
        w * sizeof(Rgba) > limits.maxRowBytes) {
      stop.reason = StopReason::OverLimits;
      stop.detail = "the picture is larger than the decoder's limits";
    }
    return stop;
  }

  // ---- colour maps ----------------------------------------------------------------------

  [[nodiscard]] Rgba TgaEntry(const std::uint8_t* e) const {
    // TGA stores numbers low byte first and colours blue first, so the bytes are turned round
    // here. Entries of 15 bits are opaque whatever their top bit holds.
    switch (header.tga.colorMapEntrySize) {
      case 15:
        return From16(static_cast<unsigned>(e[0] | e[1] << 8), false);
      case 16:
        return From16(static_cast<unsigned>(e[0] | e[1] << 8), alpha);
      case 24:
        return {e[2], e[1], e[0], 255};
      default:
        return {e[2], e[1], e[0], alpha ? e[3] : std::uint8_t{255}};
    }
  }

  // Reads the map; a map cut short stops everything, as the image data would lie past it.
  [[nodiscard]] StopPlace LoadPalette() {
    if (!mapped) return {};
    const std::uint64_t mapOffset = sun ? header.sun.mapOffset : header.tga.colorMapOffset;
    if (!sun) {
      std::vector<std::uint8_t> bytes(std::size_t{mapEntries} * entryBytes);
      const std::size_t got = source.ReadAt(mapOffset, bytes);
      if (got < bytes.size()) return MapCutShort(mapOffset + got);
      // A map of no entries gives an empty palette, and every lookup then counts as outside the
      // map.
      palette.resize(mapEntries);
      for (std::uint32_t i = 0; i < mapEntries; ++i) palette[i] = TgaEntry(&bytes[i * entryBytes]);
      return {};
    }
    // Only the first 256 entries can be reached by pixels of at most 8 bits.
    const std::uint32_t used = std::min<std::uint32_t>(mapEntries, 256);
    std::array<std::vector<std::uint8_t>, 3> planes;
    for (std::uint32_t p = 0; p < 3; ++p) {
      planes[p].resize(used);
      // The map holds all reds, then all greens, then all blues. The planes are mapEntries apart
      // even when fewer entries are loaded: with 256 entries the greens start 256 bytes after
      // mapOffset.
      const std::uint64_t at = mapOffset + std::uint64_t{p} * mapEntries;
      const std::size_t got = source.ReadAt(at, planes[p]);
      if (got < used) return MapCutShort(at + got);
    }
    palette.resize(used);
    for (std::uint32_t i = 0; i < used; ++i)
      palette[i] = {planes[0][i], planes[1][i], planes[2][i], 255};
    return {};
  }

  [[nodiscard]] static StopPlace MapCutShort(std::uint64_t offset) {
    StopPlace stop;
    stop.reason = StopReason::FileEnds;
    stop.detail = "the file ends inside the colour map";
    stop.offset = offset;
    return stop;
  }

  // ---- where rows go ----------------------------------------------------------------------

  [[nodiscard]] std::uint32_t GroupRows(std::uint32_t group) const {
    // Counts the lines group, group + interleave and so on below the height. With 10 lines and a
    // step of 4 the groups hold 3, 3, 2 and 2 rows; a group that starts past the last line holds
    // none.
    const std::uint32_t h = Height();
    return h > group ? (h - group + interleave - 1) / interleave : 0;
  }

  // Interleaved files store every line of one group (lines of the same remainder modulo 2 or 4),
  // then the next group: stored row s is line LineOf(s) counted from the origin.
  [[nodiscard]] std::uint32_t LineOf(std::uint32_t stored) const {
    for (std::uint32_t group = 0; group < interleave; ++group) {
      const std::uint32_t rows = GroupRows(group);
      if (stored < rows) return group + stored * interleave;
      stored -= rows;
    }
    // Reached only when stored is not below the height, as the rows of the groups add up to it.
    return 0;
  }

  [[nodiscard]] std::uint32_t StoredOf(std::uint32_t line) const {
    std::uint32_t stored = 0;
    for (std::uint32_t group = 0; group < line % interleave; ++group) stored += GroupRows(group);
    return stored + line / interleave;
  }

  [[nodiscard]] std::uint32_t DisplayRowOf(std::uint32_t stored) const {
    const std::uint32_t line = LineOf(stored);
    return topOrigin ? line : Height() - 1 - line;
  }

  [[nodiscard]] std::uint32_t StoredRowOf(std::uint32_t displayRow) const {
    return StoredOf(topOrigin ? displayRow : Height() - 1 - displayRow);
  }

  [[nodiscard]] std::uint32_t DisplayColumnOf(std::uint32_t column) const {
    // This is its own inverse, so Locate also uses it to turn a screen column into a stored one.
    return rightToLeft ? Width() - 1 - column : column;
  }

  // ---- stored rows --------------------------------------------------------------------------

  // The fetches fill one stored row and return the bytes it got; with out null they only pass
  // the row's bytes.

  [[nodiscard]] std::uint64_t FetchRaw(Cursor& cursor, std::uint8_t* out, StopPlace& stop) {
    const auto want = static_cast<std::size_t>(rowBytes);
    const std::uint64_t got = out != nullptr ? cursor.Read(out, want) : cursor.Pass(want);
    if (got < rowBytes) {
      stop.reason = StopReason::FileEnds;
      stop.detail = "the file ends inside the image data";
      // The cursor stands where the source ended, so this is the offset of the first missing byte.
      stop.offset = cursor.Offset();
    }
    return got;
  }

  [[nodiscard]] std::uint64_t FailInPacket(Cursor& cursor, const Checkpoint& state, StopPlace& stop,
                                           std::uint64_t got, const char* why) const {
    stop.reason = StopReason::FileEnds;
    stop.detail = why;
    stop.offset = cursor.Offset();
    stop.inPacket = true;
    // The packet that failed has been counted by now, so its own number is one less.
    stop.packetNumber = state.packetNumber == 0 ? 0 : state.packetNumber - 1;
    return got;
  }

  void CountCrossing(const Checkpoint& state) {
    ScanLineCrossings& crossings = summary.crossings;
    if (crossings.count++ != 0) return;
    crossings.firstOffset = state.packetOffset;
    // Must run while remaining is still the packet's full count. A raw packet of 10 pixels of 3
    // bytes takes 1 + 30 = 31 bytes; a run of any length takes 1 + 3 = 4.
    crossings.firstSize = 1 + std::uint64_t{state.run ? 1 : state.remaining} * bytesPerPixel;
  }

  // Takes the stretch of run packets at the cursor that ends before the row does, in groups; the
  // column past it.
  [[nodiscard]] std::uint32_t PassRuns(Cursor& cursor, Checkpoint& state, std::uint8_t* out,
                                       std::uint32_t x) {
    const std::span<const std::uint8_t> held = cursor.Held();
    const RunStretch stretch = PassRunPackets(held, bytesPerPixel, Width() - x);
    if (stretch.packets == 0) return x;
    const std::uint32_t step = 1 + bytesPerPixel;
    if (out != nullptr) {
      std::uint8_t* dst = out + std::size_t{x} * bytesPerPixel;
      // The stretch is made of run packets only, all of one size, so a fixed step goes from header
      // to header.
      for (std::size_t at = 0; at < stretch.bytes; at += step) {
        const std::uint32_t count = (held[at] & TGA_PACKET_COUNT_MASK) + 1u;
        dst = Repeat(held.data() + at + 1, count, dst);
      }
    }
    // The state the packets one at a time would have left.
    const std::size_t last = stretch.bytes - step;
    state.packetOffset = cursor.Offset() + last;
    state.run = true;
    std::memcpy(state.value.data(), held.data() + last + 1, bytesPerPixel);
    state.packetNumber += stretch.packets;
    cursor.Skip(stretch.bytes);
    return x + static_cast<std::uint32_t>(stretch.pixels);
  }

  // Writes the pixel value count times from dst on; the byte past them.
  [[nodiscard]] std::uint8_t* Repeat(const std::uint8_t* value, std::uint32_t count,
                                     std::uint8_t* dst) const {
    if (bytesPerPixel == 1) {
      // One pixel a packet is the worst case's every packet: a store, not a call.
      if (count == 1) {
        *dst = value[0];
      } else {
        std::memset(dst, value[0], count);
      }
      return dst + count;
    }
    // dst must have room for count whole pixels; both callers keep the count within the row.
    for (std::uint32_t i = 0; i < count; ++i, dst += bytesPerPixel)
      std::memcpy(dst, value, bytesPerPixel);
    return dst;
  }

  [[nodiscard]] bool StartTgaPacket(Cursor& cursor, Checkpoint& state, std::uint32_t x,
                                    StopPlace& stop) {
    state.packetOffset = cursor.Offset();
    std::uint8_t head = 0;
    if (!cursor.Byte(head)) {
      // The header of this packet is missing, so packetNumber, which has not been advanced yet, is
      // already its number.
      stop.packetNumber = state.packetNumber;
      stop.inPacket = true;
      stop.reason = StopReason::FileEnds;
      stop.detail = "the file ends before the next packet";
      stop.offset = cursor.Offset();
      return false;
    }
    ++state.packetNumber;
    state.remaining = (head & TGA_PACKET_COUNT_MASK) + 1u;
    state.run = (head & TGA_PACKET_RUN_BIT) != 0;
    // A packet that just fills the row is no crossing: with 10 columns left, 10 pixels pass and 11
    // count. On the last row a packet that runs past the picture's end is counted as well.
    if (state.remaining > Width() - x) CountCrossing(state);
    if (state.run && cursor.Read(state.value.data(), bytesPerPixel) < bytesPerPixel) {
      // Without its whole value the run has no pixel to give, so none may stay due. The 0 returned
      // by FailInPacket is dropped because the caller works out the bytes from x.
      state.remaining = 0;
      (void)FailInPacket(cursor, state, stop, 0, "the file ends inside a run packet's value");
      return false;
    }
    return true;
  }

  [[nodiscard]] std::uint64_t FetchTgaRle(Cursor& cursor, Checkpoint& state, std::uint8_t* out,
                                          StopPlace& stop) {
    const std::uint32_t bpp = bytesPerPixel;
    const std::uint32_t w = Width();
    std::uint32_t x = 0;
    while (x < w) {
      // On entry remaining may still hold the rest of a packet begun on an earlier row; that rest
      // is used before a new header is read.
      if (state.remaining == 0) {
        // A new packet is started straight after this without testing x again, so the stretch has
        // to end short of the row's end. If it filled the row, the header of the next row's first
        // packet would be consumed here.
        x = PassRuns(cursor, state, out, x);
        if (!StartTgaPacket(cursor, state, x, stop)) return std::uint64_t{x} * bpp;
      }
      // A packet is split at the row's end: 20 pixels that start at column 90 of 100 give 10 now
      // and leave 10 in remaining for the next row.
      const std::uint32_t n = std::min(state.remaining, w - x);
      if (state.run) {
        if (out != nullptr) (void)Repeat(state.value.data(), n, out + std::size_t{x} * bpp);
      } else {
        const std::size_t want = std::size_t{n} * bpp;
        const std::size_t got =
            out != nullptr ? cursor.Read(out + std::size_t{x} * bpp, want) : cursor.Pass(want);
        if (got < want) {
          // The bytes that did arrive are counted, so that the whole pixels among them are still
          // shown.
          return FailInPacket(cursor, state, stop, std::uint64_t{x} * bpp + got,
                              "the file ends inside a raw packet");
        }
      }
      state.remaining -= n;
      x += n;
    }
    return rowBytes;
  }

  [[nodiscard]] std::uint64_t FetchSunRle(Cursor& cursor, Checkpoint& state, std::uint8_t* out,
                                          StopPlace& stop) {
    // Runs here count bytes, not pixels, and cover the row's padding too. One may end in the
    // middle of a pixel or go on into the next row, with remaining carrying the rest over.
    std::uint64_t i = 0;
    while (i < rowBytes) {
      if (state.remaining != 0) {
        const std::uint64_t n = std::min<std::uint64_t>(state.remaining, rowBytes - i);
        if (out != nullptr) std::memset(out + i, state.value[0], static_cast<std::size_t>(n));
        state.remaining -= static_cast<std::uint32_t>(n);
        i += n;
        continue;
      }
      // Literal bytes up to the next escape, straight from the window.
      const std::span<const std::uint8_t> held = cursor.Held();
      // Held has tried to refill, so an empty span is the end of the source. The packet that
      // should start here has not been counted, so its number needs no correction.
      if (held.empty()) {
        stop.packetNumber = state.packetNumber;
        stop.inPacket = true;
        stop.reason = StopReason::FileEnds;
        stop.detail = "the file ends before the next packet";
        stop.offset = cursor.Offset();
        return i;
      }
      // The search stops at the end of the row or of the window, whichever comes first; the loop
      // or the next row takes up what follows.
      const std::size_t span =
          static_cast<std::size_t>(std::min<std::uint64_t>(held.size(), rowBytes - i));
      const void* escape = std::memchr(held.data(), kSunEscape, span);
      const std::size_t literals =
          escape == nullptr
              ? span
              : static_cast<std::size_t>(static_cast<const std::uint8_t*>(escape) - held.data());
      if (literals != 0) {
        if (out != nullptr) std::memcpy(out + i, held.data(), literals);
        cursor.Skip(literals);
        // Each literal byte counts as a packet of its own. Walk counts the same way, so the
        // numbers from both agree.
        state.packetNumber += literals;
        i += literals;
        continue;
      }
      state.packetOffset = cursor.Offset();
      cursor.Skip(1);
      ++state.packetNumber;
      std::uint8_t count = 0;
      if (!cursor.Byte(count)) {
        return FailInPacket(cursor, state, stop, i, "the file ends inside an escape sequence");
      }
      // An escape followed by 0 stands for one byte of the escape's own value.
      if (count == 0) {
        if (out != nullptr) out[i] = kSunEscape;
        ++i;
        continue;
      }
      if (!cursor.Byte(state.value[0])) {
        return FailInPacket(cursor, state, stop, i, "the file ends inside an escape sequence");
      }
      state.run = true;
      // The count is stored less one: 0x80 0x04 0xFF stands for five bytes of 0xFF. The next turn
      // of the loop writes them, as far as the row has room.
      state.remaining = count + 1u;
    }
    return rowBytes;
  }

  // ---- stored bytes to RGBA -----------------------------------------------------------------

  [[nodiscard]] Rgba MapLookup(unsigned index, std::uint32_t storedRow, std::uint32_t column) {
    // Wraps round when index is below firstEntry, so the result means something only together with
    // the first half of the test below.
    const unsigned entry = index - firstEntry;
    if (index >= firstEntry && entry < palette.size()) return palette[entry];
    // Only the first miss is located, since for run-length data that means decoding again from a
    // checkpoint. It works in the middle of Decode because the checkpoint for this row is saved
    // before the row is fetched, and Walk reads through a cursor of its own.
    if (summary.outsideMap.count++ == 0) {
      summary.outsideMap.firstOffset = LocateStored(storedRow, column).bytesOffset;
    }
    return kOutsideMapColour;
  }

  void Convert(const std::uint8_t* in, std::uint32_t count, std::uint32_t storedRow, Rgba* out) {
    switch (kind) {
      case PixelKind::TgaIndex8:
      case PixelKind::SunIndex8:
        for (std::uint32_t x = 0; x < count; ++x) out[x] = MapLookup(in[x], storedRow, x);
        break;
      case PixelKind::TgaIndex16:
        for (std::uint32_t x = 0; x < count; ++x) {
          out[x] = MapLookup(static_cast<unsigned>(in[2 * x] | in[2 * x + 1] << 8), storedRow, x);
        }
        break;
      case PixelKind::TgaRgb15:
      case PixelKind::TgaRgb16:
        for (std::uint32_t x = 0; x < count; ++x) {
          out[x] = From16(static_cast<unsigned>(in[2 * x] | in[2 * x + 1] << 8), alpha);
        }
        break;
      case PixelKind::TgaRgb24:
      case PixelKind::SunBgr24:
        for (std::uint32_t x = 0; x < count; ++x, in += 3) out[x] = {in[2], in[1], in[0], 255};
        break;
      case PixelKind::SunRgb24:
        for (std::uint32_t x = 0; x < count; ++x, in += 3) out[x] = {in[0], in[1], in[2], 255};
        break;
      case PixelKind::TgaRgb32:
        for (std::uint32_t x = 0; x < count; ++x, in += 4) {
          out[x] = {in[2], in[1], in[0], alpha ? in[3] : std::uint8_t{255}};
        }
        break;
      case PixelKind::SunXbgr32:
        // The first byte of the four is filler, not alpha, so it is dropped and the pixel is
        // opaque.
        for (std::uint32_t x = 0; x < count; ++x, in += 4) out[x] = {in[3], in[2], in[1], 255};
        break;
      case PixelKind::SunXrgb32:
        for (std::uint32_t x = 0; x < count; ++x, in += 4) out[x] = {in[1], in[2], in[3], 255};
        break;
      case PixelKind::TgaGrey8:
      case PixelKind::SunGrey8:
        for (std::uint32_t x = 0; x < count; ++x) out[x] = {in[x], in[x], in[x], 255};
        break;
      case PixelKind::TgaGreyAlpha16:
        for (std::uint32_t x = 0; x < count; ++x, in += 2) {
          out[x] = {in[0], in[0], in[0], alpha ? in[1] : std::uint8_t{255}};
        }
        break;
      case PixelKind::SunBit1:
        for (std::uint32_t x = 0; x < count; ++x) {
          // The leftmost pixel is the top bit of its byte: column 0 is bit 7 of byte 0, column 10
          // is bit 5 of byte 1.
          const unsigned bit = (static_cast<unsigned>(in[x / 8]) >> (7 - x % 8)) & 1u;
          // Without a map a set bit is black, as on Sun's monochrome displays.
          out[x] = mapped ? MapLookup(bit, storedRow, x)
                          : (bit != 0 ? Rgba{0, 0, 0, 255} : Rgba{255, 255, 255, 255});
        }
        break;
    }
  }

  // The alpha of count stored pixels, without their colours, for a summary with no sink; false
  // for the kinds whose alpha only their conversion tells (none of which carry alpha but these).
  [[nodiscard]] bool AlphaOfStored(const std::uint8_t* in, std::uint32_t count, unsigned& all,
                                   unsigned& any) const {
    std::size_t at = 0;
    std::size_t step = 0;
    unsigned mask = 0xFF;
    switch (kind) {
      case PixelKind::TgaRgb32:
        at = 3, step = 4;
        break;
      case PixelKind::TgaGreyAlpha16:
        at = 1, step = 2;
        break;
      case PixelKind::TgaRgb16:
        at = 1, step = 2, mask = 0x80;  // the top bit: 255 when set, else 0
        break;
      default:
        return false;
    }
    // These start values change nothing when count is 0, so a row without a whole pixel leaves the
    // summary as it was.
    unsigned a = 0xFF, o = 0;
    for (std::uint32_t x = 0; x < count; ++x, at += step) {
      a &= in[at];
      o |= in[at];
    }
    // A one-bit alpha is widened to 0 or 255, so that both forms fit the same final test. The
    // 16-bit pixels 0x8000 and 0x0000 give a top bit clear in the AND and set in the OR: all
    // becomes 0, any 255, which reads as mixed.
    all &= (a & mask) == mask ? 255u : mask == 0xFF ? a : 0u;
    any |= (o & mask) != 0 ? (mask == 0xFF ? o : 255u) : 0u;
    return true;
  }

  [[nodiscard]] std::uint32_t PixelsIn(std::uint64_t bytes) const {
    // Drops a pixel that is only partly there, 10 bytes of 3-byte pixels being 3, and keeps
    // padding from counting: two bytes of 1-bit pixels in a picture 9 wide give 9, not 16.
    if (bytesPerPixel == 0)
      return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes * 8, Width()));
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes / bytesPerPixel, Width()));
  }

  // ---- decoding -----------------------------------------------------------------------------

  PictureSummary Decode(const RowSink& sink) {
    // Clearing these first means that a decode that stops at the header or the map leaves no
    // checkpoints, which Locate and PixelsOf take as no rows to look in.
    summary = {};
    checkpoints.clear();
    summary.pixelsNeeded = std::uint64_t{Width()} * Height();
    summary.stop = LayOut();
    if (summary.stop.reason != StopReason::Complete) return summary;
    summary.stop = LoadPalette();
    if (summary.stop.reason != StopReason::Complete) return summary;
    // A picture without pixels is complete at once. The code below, and PixelsOf with its division
    // by rowBytes, can count on a width and height above 0.
    if (summary.pixelsNeeded == 0) return summary;

    const std::uint32_t h = Height(), w = Width();
    // Rounded up, so that the number of checkpoints stays within the limit: 65536 rows keep one
    // each, 65537 rows keep one every second row.
    checkpointStride = static_cast<std::uint32_t>((h + kMaxCheckpoints - 1) / kMaxCheckpoints);
    checkpoints.reserve((h + checkpointStride - 1) / checkpointStride);
    std::vector<std::uint8_t> stored(static_cast<std::size_t>(rowBytes));
    // Without a sink the values matter only to the alpha and the colour map's summary, and the
    // alpha alone is read from the stored bytes.
    const bool makeRgba = sink || mapped;
    const bool makePixels = makeRgba || alpha;
    // Null tells the fetches to pass over the bytes; the file is still read to its end or first
    // fault, so the stop and the counts come out the same.
    std::uint8_t* const into = makePixels ? stored.data() : nullptr;
    std::vector<Rgba> rgba(makePixels ? w : 0);
    Cursor cursor(source, dataOffset);
    Checkpoint state;
    state.offset = dataOffset;
    unsigned alphaAnd = 255, alphaOr = 0;
    for (std::uint32_t row = 0; row < h; ++row) {
      if (row % checkpointStride == 0) {
        // Saved before the row is fetched, so a checkpoint describes the row's first pixel, even
        // when that lies in the middle of a packet.
        state.offset = cursor.Offset();
        checkpoints.push_back(state);
      }
      StopPlace& stop = summary.stop;
      std::uint64_t got = 0;
      if (!rle) {
        got = FetchRaw(cursor, into, stop);
      } else if (sun) {
        got = FetchSunRle(cursor, state, into, stop);
      } else {
        got = FetchTgaRle(cursor, state, into, stop);
      }
      const std::uint32_t count = PixelsIn(got);
      // The cheap path reads alpha from the stored bytes. When the row is needed as RGBA, or the
      // kind is not one AlphaOfStored knows, the row is converted and the alpha taken from the
      // result.
      if (makePixels && (makeRgba || !AlphaOfStored(stored.data(), count, alphaAnd, alphaOr))) {
        Convert(stored.data(), count, row, rgba.data());
        // Columns the data did not reach get the marker colour. The loop below stops at count, so
        // that colour has no part in the alpha summary.
        std::fill(rgba.begin() + static_cast<std::ptrdiff_t>(count), rgba.end(), kNotDecodedColour);
        for (std::uint32_t x = 0; x < count; ++x) {
          alphaAnd &= rgba[x].a;
          alphaOr |= rgba[x].a;
        }
        // Turned round last, as the conversion, the fill and count all go by stored columns.
        if (rightToLeft) std::reverse(rgba.begin(), rgba.end());
      }
      summary.pixelsDecoded += count;
      // A row cut short is handed over as well, before the loop ends; the rows after it are not.
      if (sink) sink(PictureRow{row, DisplayRowOf(row), rgba});
      if (stop.reason != StopReason::Complete) {
        stop.storedRow = row;
        stop.column = count;
        break;
      }
    }
    // Pixels or bytes still due after the last row mean that the packet is larger than the
    // picture: a packet of 8 pixels with room for 5 leaves 3. Raw pictures never set remaining,
    // and an earlier stop keeps its own reason.
    if (summary.stop.reason == StopReason::Complete && rle && state.remaining != 0) {
      StopPlace& stop = summary.stop;
      stop.reason = StopReason::PacketCrossesImageEnd;
      stop.detail = "the last packet holds more than the picture needs";
      stop.offset = state.packetOffset;
      stop.storedRow = h - 1;
      stop.column = w;
      stop.inPacket = true;
      stop.packetNumber = state.packetNumber - 1;
    }
    const StopReason reason = summary.stop.reason;
    // Set only when the rows were all filled. For a run the cursor already stands behind the
    // packet, because its value is read along with the header.
    if (rle && !sun &&
        (reason == StopReason::Complete || reason == StopReason::PacketCrossesImageEnd)) {
      // A raw packet that crosses the picture's end was read only as far as the picture needed.
      summary.packetsEnd =
          cursor.Offset() + (state.run ? 0 : std::uint64_t{state.remaining} * bytesPerPixel);
    }
    // The AND of the alphas is 255 only if each of them is, and the OR is 0 only if each of them
    // is, so two numbers are enough for the whole picture.
    if (alpha && summary.pixelsDecoded != 0) {
      summary.alpha = alphaAnd == 255 ? AlphaSummary::AllOpaque
                      : alphaOr == 0  ? AlphaSummary::AllTransparent
                                      : AlphaSummary::Mixed;
    }
    return summary;
  }

  // ---- provenance ---------------------------------------------------------------------------

  // Re-decodes from checkpoint `index` on, handing each stretch of a stored row to `visit`
  // until it returns false or the data ends.
  template <class Visit>
  void Walk(std::size_t index, Visit visit) {
    // Works on a copy, so the saved checkpoint stays as Decode left it. The loop follows the same
    // packet rules as the fetches; a change to one must be made in the other, or the places
    // reported no longer match the picture.
    Checkpoint state = checkpoints[index];
    Cursor cursor(source, state.offset);
    // Sun runs repeat single bytes whatever the depth, so the unit of a packet is one byte there
    // and one pixel in TGA.
    const std::uint32_t bpp = sun ? 1 : bytesPerPixel;
    const std::uint32_t h = Height();
    for (std::uint32_t row = static_cast<std::uint32_t>(index * checkpointStride); row < h; ++row) {
      std::uint64_t at = 0;
      while (at < rowBytes) {
        Piece piece{row,
                    at,
                    at,
                    state.run,
                    0,
                    bpp,
                    state.packetOffset,
                    0,
                    1,
                    state.packetNumber == 0 ? 0 : state.packetNumber - 1};
        // With something still due, as at a checkpoint inside a packet, no header is read and the
        // piece carries on that packet, whose number is one below the next.
        if (state.remaining == 0) {
          state.packetOffset = cursor.Offset();
          std::uint8_t head = 0;
          if (!cursor.Byte(head)) return;
          piece.packetNumber = state.packetNumber++;
          piece.packetOffset = state.packetOffset;
          if (sun) {
            if (head != kSunEscape) {
              // A literal byte is a packet of one byte without a header; its source offset and
              // packet offset are the same.
              piece = {row,
                       at,
                       at + 1,
                       false,
                       state.packetOffset,
                       1,
                       state.packetOffset,
                       1,
                       0,
                       piece.packetNumber};
              at += 1;
              if (!visit(piece)) return;
              continue;
            }
            std::uint8_t count = 0;
            if (!cursor.Byte(count)) return;
            if (count == 0) {
              // Marked as a run so that PixelsOf leads both bytes to the one row byte they make.
              // The source offset is the escape byte itself, which has the very value that is
              // stored.
              piece = {row,
                       at,
                       at + 1,
                       true,
                       state.packetOffset,
                       2,
                       state.packetOffset,
                       2,
                       2,
                       piece.packetNumber};
              at += 1;
              if (!visit(piece)) return;
              continue;
            }
            if (!cursor.Byte(state.value[0])) return;
            state.run = true;
            state.remaining = count + 1u;
          } else {
            state.run = (head & TGA_PACKET_RUN_BIT) != 0;
            state.remaining = (head & TGA_PACKET_COUNT_MASK) + 1u;
            if (state.run && cursor.Read(state.value.data(), bpp) < bpp) return;
          }
        }
        const std::uint32_t headerSize = sun ? 2 : 1;
        const std::uint64_t packetUnits = sun ? 1 : bpp;
        // Limited to the row, so that a packet crossing into the next one is given out as two
        // pieces or more.
        const std::uint64_t n =
            std::min<std::uint64_t>(state.remaining, (rowBytes - at) / packetUnits);
        piece.run = state.run;
        piece.packetOffset = state.packetOffset;
        piece.headerSize = headerSize;
        piece.begin = at;
        piece.end = at + n * packetUnits;
        if (state.run) {
          // The value follows the header: one byte after the packet's start in TGA, two in Sun,
          // where the escape and the count come first.
          piece.sourceOffset = state.packetOffset + headerSize;
          piece.valueSize = bpp;
          piece.packetSize = headerSize + bpp;
        } else {
          piece.sourceOffset = cursor.Offset();
          piece.valueSize = bpp;
          piece.packetSize = 0;  // filled below once the packet's length is known
          std::vector<std::uint8_t> skip(static_cast<std::size_t>(n * packetUnits));
          if (cursor.Read(skip.data(), skip.size()) < skip.size()) return;
        }
        if (!state.run) {
          // Adds what earlier pieces took, this piece, and what is still due, so all pieces of a
          // packet report the same size. For 20 raw pixels of 3 bytes split after 10, the first
          // gives 1 + 30 + 30 and the second 1 + 60 + 0, both 61. Only TGA packets come here,
          // hence the header of 1.
          const std::uint64_t done = piece.sourceOffset - state.packetOffset - 1 + n * packetUnits;
          piece.packetSize =
              static_cast<std::uint32_t>(1 + done + (state.remaining - n) * packetUnits);
        }
        state.remaining -= static_cast<std::uint32_t>(n);
        at = piece.end;
        if (!visit(piece)) return;
      }
    }
  }

  [[nodiscard]] std::size_t CheckpointOf(std::uint32_t storedRow) const {
    // Held to the last checkpoint, as a decode that stopped early saved fewer than the height
    // calls for. There must be at least one, or the subtraction wraps.
    return std::min<std::size_t>(storedRow / checkpointStride, checkpoints.size() - 1);
  }

  void AddMapEntry(PixelProvenance& p) {
    if (!mapped) return;
    std::array<std::uint8_t, 2> bytes{};
    const std::uint32_t size = std::min<std::uint32_t>(p.bytesSize, 2);
    // The index is read back from the source, not kept from decoding. If it cannot be read,
    // p.mapped stays false.
    if (source.ReadAt(p.bytesOffset, std::span(bytes.data(), size)) < size) return;
    unsigned index =
        bytesPerPixel == 2 ? static_cast<unsigned>(bytes[0] | bytes[1] << 8) : bytes[0];
    // For 1-bit pixels the byte holds eight indices, and p.bit picks the one for this pixel.
    if (p.bit >= 0) index = index >> p.bit & 1u;
    p.mapped = true;
    p.mapIndex = index;
    const unsigned entry = index - firstEntry;
    p.outsideMap = index < firstEntry || entry >= mapEntries;
    if (p.outsideMap) return;
    // For Sun this is the entry's red byte; its green and blue lie mapEntries and twice mapEntries
    // further on.
    p.mapEntryOffset = (sun ? header.sun.mapOffset : header.tga.colorMapOffset) +
                       std::uint64_t{entry} * entryBytes;
    p.mapEntrySize = entryBytes;
  }

  [[nodiscard]] PixelProvenance LocateStored(std::uint32_t row, std::uint32_t column) {
    PixelProvenance p;
    p.storedRow = row;
    p.storedColumn = column;
    // A pixel is looked up by its first byte in the row, or by the byte that holds its bit.
    const std::uint64_t rowByte =
        bytesPerPixel == 0 ? column / 8u : std::uint64_t{column} * bytesPerPixel;
    p.bytesSize = bytesPerPixel == 0 ? 1 : bytesPerPixel;
    if (bytesPerPixel == 0) p.bit = static_cast<std::int8_t>(7 - column % 8);
    if (!rle) {
      // Rows without compression have a fixed size, so the place is plain arithmetic and no walk
      // is needed.
      p.bytesOffset = dataOffset + std::uint64_t{row} * rowBytes + rowByte;
    } else {
      bool found = false;
      Walk(CheckpointOf(row), [&](const Piece& piece) {
        // Goes on past pieces that end at or before the wanted byte. The first piece beyond them
        // either holds it or shows that it was not reached, and the walk ends in both cases.
        if (piece.storedRow < row || (piece.storedRow == row && piece.end <= rowByte)) return true;
        found = piece.storedRow == row && piece.begin <= rowByte;
        if (!found) return false;
        p.inPacket = true;
        p.runPacket = piece.run;
        p.packetOffset = piece.packetOffset;
        p.packetSize = piece.packetSize;
        p.packetNumber = piece.packetNumber;
        p.bytesOffset =
            piece.run ? piece.sourceOffset : piece.sourceOffset + (rowByte - piece.begin);
        // A Sun run stores one byte, whatever the size of the pixel it helps to fill.
        if (piece.run && sun) p.bytesSize = 1;
        return false;
      });
      if (!found) return p;
    }
    p.decoded = true;
    AddMapEntry(p);
    return p;
  }

  [[nodiscard]] PixelProvenance Locate(std::uint32_t x, std::uint32_t y) {
    if (x >= Width() || y >= Height() || checkpoints.empty()) return {};
    const std::uint32_t row = StoredRowOf(y);
    const std::uint32_t column = DisplayColumnOf(x);
    // Rows are decoded in stored order without gaps, so the decoded pixels are the first
    // pixelsDecoded ones. With 25 of them in a width of 10, stored row 2 has columns 0 to 4 and
    // column 5 is refused.
    if (std::uint64_t{row} * Width() + column >= summary.pixelsDecoded) return {};
    return LocateStored(row, column);
  }

  // The screen pixels of stored row bytes [begin, end).
  void AddPixels(std::uint32_t row, std::uint64_t begin, std::uint64_t end,
                 std::vector<PixelSpan>& out) const {
    std::uint64_t first = 0, last = 0;
    if (bytesPerPixel == 0) {
      first = begin * 8;
      last = end * 8;
    } else {
      first = begin / bytesPerPixel;
      // The end is rounded up so that a pixel touched in part counts: bytes [2, 4) of 3-byte
      // pixels touch pixels 0 and 1.
      last = (end + bytesPerPixel - 1) / bytesPerPixel;
    }
    // Bytes in the padding lie past the width; a range wholly inside it gives no span.
    last = std::min<std::uint64_t>(last, Width());
    if (first >= last) return;
    const std::uint32_t a = static_cast<std::uint32_t>(first), b = static_cast<std::uint32_t>(last);
    // Mirroring swaps the ends of the range: in a width of 10, stored columns [2, 5) are shown at
    // [5, 8).
    const PixelSpan span = rightToLeft ? PixelSpan{DisplayRowOf(row), Width() - b, Width() - a}
                                       : PixelSpan{DisplayRowOf(row), a, b};
    // Joins a span that begins where the last one on the same row ended, so neighbours come out as
    // one.
    if (!out.empty() && out.back().displayRow == span.displayRow &&
        out.back().xEnd == span.xBegin) {
      out.back().xEnd = span.xEnd;
    } else {
      out.push_back(span);
    }
  }

  [[nodiscard]] ByteUse PixelsOf(std::uint64_t offset) {
    ByteUse use;
    if (mapped) {
      const std::uint64_t mapOffset = sun ? header.sun.mapOffset : header.tga.colorMapOffset;
      const std::uint64_t mapSize = std::uint64_t{mapEntries} * entryBytes * (sun ? 3 : 1);
      if (offset >= mapOffset && offset - mapOffset < mapSize) {
        use.part = ByteUse::Part::ColourMapEntry;
        const std::uint64_t at = offset - mapOffset;
        // The three Sun planes repeat the same entries, so the remainder names the entry: with 256
        // entries, map byte 300 is the green of entry 44. A TGA entry is given by the index pixels
        // use, which starts at firstEntry.
        use.mapEntry = sun ? static_cast<std::uint32_t>(at % mapEntries)
                           : static_cast<std::uint32_t>(firstEntry + at / entryBytes);
        return use;
      }
    }
    if (offset < dataOffset || checkpoints.empty()) return use;
    if (!rle) {
      const std::uint64_t at = offset - dataOffset;
      // Bytes behind the last row belong to no pixel. rowBytes is not 0 here, since checkpoints
      // exist only for a picture that has pixels.
      if (at / rowBytes >= Height()) return use;
      use.part = ByteUse::Part::ImageData;
      const std::uint32_t row = static_cast<std::uint32_t>(at / rowBytes);
      AddPixels(row, at % rowBytes, at % rowBytes + 1, use.pixels);
      return use;
    }
    // Finds the last checkpoint at or before the byte, then steps back to one where no packet is
    // under way. A byte in a packet that crosses rows can thus be traced to the pixels of the
    // earlier rows too.
    std::size_t index = 0;
    while (index + 1 < checkpoints.size() && checkpoints[index + 1].offset <= offset) ++index;
    while (index > 0 && checkpoints[index].remaining != 0) --index;
    Walk(index, [&](const Piece& piece) {
      // Packet offsets only grow along the walk, so the first packet that starts past the byte
      // ends it. Until then the walk goes on, as one packet may have pieces on several rows.
      if (piece.packetOffset > offset) return false;
      if (offset >= piece.packetOffset + piece.packetSize) return true;
      use.part = ByteUse::Part::ImageData;
      // A header byte or a run's value shapes all the pixels of the piece, while a byte of raw
      // data shapes only the pixel it belongs to.
      const bool wholePiece = piece.run || offset < piece.packetOffset + piece.headerSize;
      if (wholePiece) {
        AddPixels(piece.storedRow, piece.begin, piece.end, use.pixels);
      } else if (offset >= piece.sourceOffset &&
                 offset - piece.sourceOffset < piece.end - piece.begin) {
        const std::uint64_t rowByte = piece.begin + (offset - piece.sourceOffset);
        AddPixels(piece.storedRow, rowByte, rowByte + 1, use.pixels);
      }
      return true;
    });
    return use;
  }
};

PictureDecoder::PictureDecoder(const PictureHeader& header, ByteSource& source, DecodeLimits limits)
    : impl_(std::make_unique<Impl>(header, source, limits)) {}

PictureDecoder::~PictureDecoder() = default;

// Has to run before Locate, PixelsOf, Layout or Checkpoints can tell anything about the picture.
PictureSummary PictureDecoder::Decode(const RowSink& sink) {
  return impl_->Decode(sink);
}

PixelProvenance PictureDecoder::Locate(std::uint32_t x, std::uint32_t y) {
  return impl_->Locate(x, y);
}

ByteUse PictureDecoder::PixelsOf(std::uint64_t offset) {
  return impl_->PixelsOf(offset);
}

// The values are those the last Decode worked out; before it they are defaults, and after a
// refused header some may still be.
PictureLayout PictureDecoder::Layout() const {
  const Impl& d = *impl_;
  PictureLayout layout;
  layout.dataOffset = d.dataOffset;
  layout.rowBytes = d.rowBytes;
  layout.bytesPerPixel = d.bytesPerPixel;
  layout.runLength = d.rle;
  layout.topOrigin = d.topOrigin;
  layout.rightToLeft = d.rightToLeft;
  layout.interleave = d.interleave;
  layout.mapped = d.mapped;
  layout.mapOffset = d.sun ? d.header.sun.mapOffset : d.header.tga.colorMapOffset;
  layout.firstEntry = d.firstEntry;
  layout.mapEntries = d.mapEntries;
  layout.entryBytes = d.entryBytes;
  return layout;
}

std::uint32_t PictureDecoder::CheckpointStride() const {
  return impl_->checkpointStride;
}

std::vector<RowCheckpoint> PictureDecoder::Checkpoints() const {
  std::vector<RowCheckpoint> rows;
  // Raw rows need no checkpoints, as their offsets follow from dataOffset and rowBytes, so the
  // list is empty for them.
  if (!impl_->rle) return rows;
  rows.reserve(impl_->checkpoints.size());
  for (const Checkpoint& at : impl_->checkpoints) {
    rows.push_back({at.offset, at.remaining, at.run, at.packetOffset, at.packetNumber});
  }
  return rows;
}

}  // namespace zda::picture
