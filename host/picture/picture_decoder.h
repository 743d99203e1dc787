// Turns a TGA or Sun raster file's image data into RGBA rows, one row at a time, and says which
// bytes made each pixel. It holds a few rows and a compact index (the decoder's state at the
// start of every row, or of every Nth row for very tall pictures), never the picture.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "host/picture/byte_source.h"
#include "host/picture/picture_header.h"

namespace zda::picture {

struct Rgba {
  std::uint8_t r, g, b, a;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The colour of a pixel whose colour-map index lies outside the map: opaque black, which is also
// what Pillow shows for such indices (it pads the palette with black).
inline constexpr Rgba kOutsideMapColour{0, 0, 0, 255};
// Pixels past the place where decoding stopped, in a row handed on partly decoded.
inline constexpr Rgba kNotDecodedColour{0, 0, 0, 0};

struct PictureRow {
  std::uint32_t storedRow;       // index of the row in the file's order
  std::uint32_t displayRow;      // 0 is the top row on screen
  std::span<const Rgba> pixels;  // left to right on screen, whatever the stored direction
};
using RowSink = std::function<void(const PictureRow&)>;

struct DecodeLimits {
  std::uint64_t maxPixels = UINT64_MAX;                 // width x height above this is not decoded
  std::uint64_t maxRowBytes = std::uint64_t{16} << 20;  // one stored or RGBA row
};

enum class StopReason : std::uint8_t {
  Complete,               // every pixel decoded
  FileEnds,               // the bytes ran out
  PacketCrossesImageEnd,  // every pixel decoded, but the last packet holds more than were needed
  NotDecoded,             // a kind of picture this decoder does not decode; detail says which
  OverLimits,             // the picture is larger than the limits allow
};

struct StopPlace {
  StopReason reason = StopReason::Complete;
  const char* detail = "";   // a sentence saying why, for every reason but Complete
  std::uint64_t offset = 0;  // the byte where decoding stopped
  std::uint32_t storedRow = 0;
  std::uint32_t column = 0;        // stored column
  bool inPacket = false;           // run-length data: the packet below is the one that failed
  std::uint64_t packetNumber = 0;  // counted from 0 in the order of the file
  friend bool operator==(const StopPlace&, const StopPlace&) = default;
};

enum class AlphaSummary : std::uint8_t { None, AllOpaque, AllTransparent, Mixed };

struct OutsideMap {
  std::uint64_t count = 0;
  std::uint64_t firstOffset = 0;  // the bytes of the first such index
  friend bool operator==(const OutsideMap&, const OutsideMap&) = default;
};

// Run-length TGA data: the packets whose pixels run from one scan line into the next.
struct ScanLineCrossings {
  std::uint64_t count = 0;
  std::uint64_t firstOffset = 0;  // the first such packet
  std::uint64_t firstSize = 0;
  friend bool operator==(const ScanLineCrossings&, const ScanLineCrossings&) = default;
};

struct PictureSummary {
  std::uint64_t pixelsNeeded = 0;
  std::uint64_t pixelsDecoded = 0;
  StopPlace stop;
  AlphaSummary alpha = AlphaSummary::None;
  OutsideMap outsideMap;
  ScanLineCrossings crossings;
  // Run-length TGA data whose every pixel was decoded: the end of the last packet, as its header
  // sizes it (past the picture's end when the packet crosses it); 0 otherwise. The crossings
  // then describe every packet from the start of the image data to here.
  std::uint64_t packetsEnd = 0;
  friend bool operator==(const PictureSummary&, const PictureSummary&) = default;
};

// Which bytes made one pixel.
struct PixelProvenance {
  bool decoded = false;  // false: past where decoding stopped, or outside the picture
  std::uint32_t storedRow = 0;
  std::uint32_t storedColumn = 0;
  std::uint64_t bytesOffset = 0;  // the pixel's own bytes, or the run packet's value
  std::uint32_t bytesSize = 0;
  std::int8_t bit = -1;    // 1-bit pixels: the bit of that byte (7 is the leftmost)
  bool inPacket = false;   // run-length data
  bool runPacket = false;  // a run (one value repeated) rather than literal bytes
  std::uint64_t packetOffset = 0;
  std::uint32_t packetSize = 0;
  std::uint64_t packetNumber = 0;
  bool mapped = false;  // the colour comes from a colour map entry
  bool outsideMap = false;
  std::uint32_t mapIndex = 0;  // the index as stored
  std::uint64_t mapEntryOffset = 0;
  std::uint32_t mapEntrySize = 0;
};

// Pixels on one screen row, columns [xBegin, xEnd).
struct PixelSpan {
  std::uint32_t displayRow;
  std::uint32_t xBegin;
  std::uint32_t xEnd;
  friend bool operator==(const PixelSpan&, const PixelSpan&) = default;
};

struct ByteUse {
  enum class Part : std::uint8_t { Other, ColourMapEntry, ImageData };
  Part part = Part::Other;
  std::uint32_t mapEntry = 0;     // ColourMapEntry: its index as pixels store it
  std::vector<PixelSpan> pixels;  // ImageData: the pixels this byte helps make
};

// Where and how the image data lies, as Decode worked it out from the header: what a reader of
// the file needs to find a pixel's bytes again with the checkpoints below.
struct PictureLayout {
  std::uint64_t dataOffset = 0;
  std::uint64_t rowBytes = 0;       // one stored row, padding included
  std::uint32_t bytesPerPixel = 0;  // 0: one bit a pixel, the leftmost the byte's top bit
  bool runLength = false;
  bool topOrigin = false;  // stored rows run from the top of the screen down
  bool rightToLeft = false;
  std::uint32_t interleave = 1;  // 1, 2 or 4
  bool mapped = false;           // the pixels are colour-map indices
  std::uint64_t mapOffset = 0;
  std::uint32_t firstEntry = 0;  // the index of the map's first entry
  std::uint32_t mapEntries = 0;
  std::uint32_t entryBytes = 0;  // Sun raster maps: 1, each entry a byte of three planes
};

// The run-length stream at the start of a stored row.
struct RowCheckpoint {
  std::uint64_t offset = 0;        // the next byte to read
  std::uint32_t remaining = 0;     // of the packet under way: pixels (TGA) or bytes (Sun) due
  bool run = false;                // the packet under way repeats one value
  std::uint64_t packetOffset = 0;  // the first byte of the packet under way
  std::uint64_t packetNumber = 0;  // the number of the next packet to start
};

class PictureDecoder {
 public:
  PictureDecoder(const PictureHeader& header, ByteSource& source, DecodeLimits limits = {});
  ~PictureDecoder();
  PictureDecoder(const PictureDecoder&) = delete;
  PictureDecoder& operator=(const PictureDecoder&) = delete;

  // Decodes every row it can, handing each on as soon as it is made, and keeps the index that
  // Locate and PixelsOf use. Without a sink, the pixels are only made where the summary needs
  // their values (alpha, colour-map indices); the others are only counted.
  PictureSummary Decode(const RowSink& sink);

  // After Decode: the bytes behind the pixel at screen column x of screen row y.
  [[nodiscard]] PixelProvenance Locate(std::uint32_t x, std::uint32_t y);
  // After Decode: what the byte at offset makes. The pixels of a colour-map entry are every
  // pixel that stores its index, which only a pass over the picture finds: the entry is named.
  [[nodiscard]] ByteUse PixelsOf(std::uint64_t offset);

  // After Decode: the layout, and the run-length stream's state at stored rows 0, stride,
  // 2 x stride and so on (none for data that is not run-length encoded).
  [[nodiscard]] PictureLayout Layout() const;
  [[nodiscard]] std::uint32_t CheckpointStride() const;
  [[nodiscard]] std::vector<RowCheckpoint> Checkpoints() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace zda::picture
