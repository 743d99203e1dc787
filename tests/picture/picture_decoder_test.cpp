#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "host/picture/picture_decoder.h"
#include "picture_files.h"

namespace zda::picture {
namespace {

using testing::GeneratedSet;
using testing::MakeSun;
using testing::MakeTga;
using testing::SunFile;
using testing::TgaFile;

struct Decoded {
  std::uint32_t width = 0, height = 0;
  std::vector<Rgba> pixels;  // screen order
  PictureSummary summary;
};

Decoded DecodeBytes(const std::vector<std::uint8_t>& bytes, DecodeLimits limits = {}) {
  MemorySource source(bytes);
  const auto header = ReadPictureHeader(source);
  EXPECT_TRUE(header.has_value());
  Decoded out;
  if (!header) return out;
  out.width = header->width;
  out.height = header->height;
  PictureDecoder decoder(*header, source, limits);
  // Large pictures are only decoded: what the tests look at of them is the summary.
  const bool keep = std::uint64_t{out.width} * out.height <= (1u << 20);
  out.summary = decoder.Decode([&](const PictureRow& row) {
    if (!keep) return;
    if (out.pixels.empty()) out.pixels.resize(std::size_t{out.width} * out.height);
    std::copy(
        row.pixels.begin(), row.pixels.end(),
        out.pixels.begin() + static_cast<std::ptrdiff_t>(std::size_t{row.displayRow} * out.width));
  });
  return out;
}

// A 24-bit picture whose stored pixel i has blue i: which screen place each lands on shows the
// origin and interleaving at work.
std::vector<std::uint8_t> Numbered(std::uint16_t width, std::uint16_t height,
                                   std::uint8_t descriptor, bool rle) {
  std::vector<std::uint8_t> file = {
      0, 0, static_cast<std::uint8_t>(rle ? 10 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  file.push_back(static_cast<std::uint8_t>(width));
  file.push_back(0);
  file.push_back(static_cast<std::uint8_t>(height));
  file.push_back(0);
  file.push_back(24);
  file.push_back(descriptor);
  for (unsigned i = 0; i < unsigned{width} * height; ++i) {
    if (rle) file.push_back(0);  // one raw packet a pixel
    file.insert(file.end(), {static_cast<std::uint8_t>(i), 0, 0});
  }
  return file;
}

std::vector<unsigned> BluesOf(const Decoded& d) {
  std::vector<unsigned> blues;
  for (const Rgba& p : d.pixels) blues.push_back(p.b);
  return blues;
}

TEST(PictureDecoder, OriginsAndInterleavingPlaceStoredPixels) {
  struct Case {
    std::uint8_t descriptor;
    std::uint16_t height;
    std::vector<unsigned> screen;  // stored pixel numbers, screen order, width 2
  };
  const Case cases[] = {
      {0x20, 3, {0, 1, 2, 3, 4, 5}},              // top left
      {0x00, 3, {4, 5, 2, 3, 0, 1}},              // bottom left, the default
      {0x30, 3, {1, 0, 3, 2, 5, 4}},              // top right
      {0x10, 3, {5, 4, 3, 2, 1, 0}},              // bottom right
      {0x60, 5, {0, 1, 6, 7, 2, 3, 8, 9, 4, 5}},  // two-way: lines 0 2 4, then 1 3
      {0xA0, 5, {0, 1, 4, 5, 6, 7, 8, 9, 2, 3}},  // four-way: lines 0 4, 1, 2, 3
  };
  for (const Case& c : cases) {
    for (bool rle : {false, true}) {
      const Decoded d = DecodeBytes(Numbered(2, c.height, c.descriptor, rle));
      EXPECT_EQ(BluesOf(d), c.screen) << "descriptor " << int{c.descriptor} << " rle " << rle;
      EXPECT_EQ(d.summary.stop.reason, StopReason::Complete);
    }
  }
}

TEST(PictureDecoder, RunLengthFilesDecodeAsTheirRawTwins) {
  // Every run-length file of the generated set against the raw file of the same pixels.
  std::size_t compared = 0;
  for (const auto& file : GeneratedSet()) {
    const Decoded d = DecodeBytes(file.bytes);
    EXPECT_EQ(d.summary.stop.reason, StopReason::Complete) << file.name;
    EXPECT_EQ(d.summary.pixelsDecoded, d.summary.pixelsNeeded) << file.name;
    EXPECT_EQ(d.summary.outsideMap.count, 0u) << file.name;
    std::string raw = file.name;
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"-t9-", "-t1-"},
                                   {"-t10-", "-t2-"},
                                   {"-t11-", "-t3-"},
                                   {"sun-t2-", "sun-t1-"}}) {
      if (raw.find(from) == std::string::npos || raw.find("-cross") != std::string::npos) continue;
      raw.replace(raw.find(from), from.size(), to);
      for (const auto& twin : GeneratedSet()) {
        if (twin.name != raw) continue;
        EXPECT_EQ(d.pixels, DecodeBytes(twin.bytes).pixels) << file.name;
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 50u);
}

TEST(PictureDecoder, PacketsAcrossRowsDecodeAsRows) {
  TgaFile cross{.type = 10, .depth = 24, .width = 5, .height = 9, .packetsCrossRows = true};
  TgaFile raw = cross;
  raw.type = 2;
  EXPECT_EQ(DecodeBytes(MakeTga(cross)).pixels, DecodeBytes(MakeTga(raw)).pixels);
}

// Without a sink the pixels whose values no summary needs are only counted, and runs of run
// packets are taken a group at a time: the summary stays what the full decoding says, on every
// generated file whole and cut short.
TEST(PictureDecoder, TheSummaryWithoutASinkIsTheFullDecodingsOne) {
  for (const auto& file : GeneratedSet()) {
    for (const std::size_t keep : {file.bytes.size(), file.bytes.size() * 2 / 3}) {
      const std::vector<std::uint8_t> bytes(file.bytes.begin(),
                                            file.bytes.begin() + static_cast<std::ptrdiff_t>(keep));
      MemorySource source(bytes);
      const auto header = ReadPictureHeader(source);
      ASSERT_TRUE(header) << file.name;
      PictureDecoder counting(*header, source);
      EXPECT_EQ(counting.Decode({}), DecodeBytes(bytes).summary) << file.name << " " << keep;
    }
  }
}

TEST(PictureDecoder, CountsThePacketsThatCrossAScanLine) {
  // 8-bit grey, 20 x 3, run packets of one pixel but where said.
  std::vector<std::uint8_t> file = {0, 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 3, 0, 8, 0x20};
  const auto runs = [&](int count, std::uint8_t pixels) {
    for (int i = 0; i < count; ++i)
      file.insert(file.end(), {static_cast<std::uint8_t>(0x80 | (pixels - 1)), 7});
  };
  runs(18, 1);
  const std::size_t first = file.size();
  runs(1, 4);  // columns 18-19, then row 1's 0-1
  runs(16, 1);
  file.insert(file.end(), {1, 5, 6});  // a raw packet: columns 18-19
  runs(18, 1);
  runs(1, 3);  // columns 18-19 and one pixel past the picture
  const Decoded d = DecodeBytes(file);
  EXPECT_EQ(d.summary.stop.reason, StopReason::PacketCrossesImageEnd);
  EXPECT_EQ(d.summary.crossings, (ScanLineCrossings{2, first, 2}));
  EXPECT_EQ(d.summary.packetsEnd, file.size());
  EXPECT_EQ(d.pixels[20 + 17].r, 7);
  EXPECT_EQ(d.pixels[20 + 18].r, 5);
}

TEST(PictureDecoder, AlphaFollowsTheRules) {
  struct Case {
    TgaFile file;
    AlphaSummary alpha;
  };
  const Case cases[] = {
      {{.type = 2, .depth = 24}, AlphaSummary::None},
      {{.type = 2, .depth = 32, .descriptor = 8}, AlphaSummary::Mixed},
      {{.type = 2, .depth = 32, .descriptor = 8, .attributesType = 0}, AlphaSummary::None},
      {{.type = 2, .depth = 32, .descriptor = 8, .attributesType = 2}, AlphaSummary::None},
      {{.type = 2, .depth = 32, .descriptor = 8, .attributesType = 3}, AlphaSummary::Mixed},
      {{.type = 2, .depth = 32, .descriptor = 8, .attributesType = 4}, AlphaSummary::Mixed},
      {{.type = 2, .depth = 16, .descriptor = 0}, AlphaSummary::None},
      {{.type = 2, .depth = 16, .descriptor = 1}, AlphaSummary::Mixed},
      {{.type = 2, .depth = 15, .descriptor = 1}, AlphaSummary::None},
      {{.type = 1, .depth = 8, .entrySize = 16, .mapLength = 4, .descriptor = 1},
       AlphaSummary::None},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeBytes(MakeTga(c.file)).summary.alpha, c.alpha)
        << "depth " << int{c.file.depth} << " attributes type " << c.file.attributesType;
  }
  // All clear and all opaque, from one-pixel pictures.
  std::vector<std::uint8_t> one = Numbered(1, 1, 0x28, false);
  one[16] = 32;
  one.push_back(0);
  EXPECT_EQ(DecodeBytes(one).summary.alpha, AlphaSummary::AllTransparent);
  one.back() = 255;
  EXPECT_EQ(DecodeBytes(one).summary.alpha, AlphaSummary::AllOpaque);
}

TEST(PictureDecoder, SunRasterPixels) {
  // 1-bit: a set bit is black without a map; rows padded to 16 bits.
  std::vector<std::uint8_t> mono = MakeSun({.type = 1, .depth = 1, .width = 3, .height = 2});
  mono.resize(32);
  mono.insert(mono.end(), {0xA0, 0x00, 0x40, 0x00});
  const Decoded d = DecodeBytes(mono);
  const Rgba black{0, 0, 0, 255}, white{255, 255, 255, 255};
  EXPECT_EQ(d.pixels, (std::vector<Rgba>{black, white, black, white, black, white}));
  // 32-bit: the pad byte comes first; RGB type keeps red first.
  for (const auto& [type, expected] :
       {std::pair<std::uint32_t, Rgba>{1, Rgba{3, 2, 1, 255}}, {3, Rgba{1, 2, 3, 255}}}) {
    for (bool le : {false, true}) {
      std::vector<std::uint8_t> file =
          MakeSun({.type = type, .depth = 32, .littleEndian = le, .width = 1, .height = 1});
      file.resize(32);
      file.insert(file.end(), {9, 1, 2, 3});
      EXPECT_EQ(DecodeBytes(file).pixels, std::vector<Rgba>{expected}) << type << le;
    }
  }
}

TEST(PictureDecoder, DamageSaysWhereAndWhy) {
  // A run-length file cut inside its third packet (each raw packet: 1 + 3 bytes).
  std::vector<std::uint8_t> cut = Numbered(2, 2, 0x20, true);
  cut.resize(18 + 4 + 4 + 2);
  Decoded d = DecodeBytes(cut);
  EXPECT_EQ(d.summary.stop.reason, StopReason::FileEnds);
  EXPECT_EQ(d.summary.stop.offset, 28u);
  EXPECT_EQ(d.summary.stop.storedRow, 1u);
  EXPECT_EQ(d.summary.stop.column, 0u);
  EXPECT_TRUE(d.summary.stop.inPacket);
  EXPECT_EQ(d.summary.stop.packetNumber, 2u);
  EXPECT_EQ(d.summary.pixelsDecoded, 2u);
  EXPECT_EQ(d.pixels[2], kNotDecodedColour) << "stored row 1, cut short, is the second on screen";

  // One run packet of 4 pixels for a picture of 3.
  std::vector<std::uint8_t> over = Numbered(3, 1, 0x20, true);
  over.resize(18);
  over.insert(over.end(), {0x83, 1, 2, 3});
  d = DecodeBytes(over);
  EXPECT_EQ(d.summary.stop.reason, StopReason::PacketCrossesImageEnd);
  EXPECT_EQ(d.summary.stop.offset, 18u);
  EXPECT_EQ(d.summary.pixelsDecoded, 3u);

  // Indices below the first entry and past the end of the map.
  TgaFile mapped{.type = 1,
                 .depth = 8,
                 .entrySize = 24,
                 .firstEntry = 2,
                 .mapLength = 2,
                 .descriptor = 0x20,
                 .width = 4,
                 .height = 1};
  std::vector<std::uint8_t> bytes = MakeTga(mapped);
  const std::size_t pixels = bytes.size() - 4;
  bytes[pixels] = 1;
  bytes[pixels + 1] = 2;
  bytes[pixels + 2] = 3;
  bytes[pixels + 3] = 4;
  d = DecodeBytes(bytes);
  EXPECT_EQ(d.summary.outsideMap.count, 2u);
  EXPECT_EQ(d.summary.outsideMap.firstOffset, pixels);
  EXPECT_EQ(d.pixels[0], kOutsideMapColour);
  EXPECT_EQ(d.pixels[3], kOutsideMapColour);
  EXPECT_NE(d.pixels[1], kOutsideMapColour);

  // A Sun run-length stream cut after its escape byte.
  std::vector<std::uint8_t> sun = MakeSun({.type = 2, .depth = 8, .width = 4, .height = 1});
  sun.resize(32);
  sun.insert(sun.end(), {5, 0x80});
  d = DecodeBytes(sun);
  EXPECT_EQ(d.summary.stop.reason, StopReason::FileEnds);
  EXPECT_EQ(d.summary.stop.column, 1u);
  EXPECT_EQ(d.summary.stop.packetNumber, 1u);
}

TEST(PictureDecoder, NamesWhatItDoesNotDecode) {
  std::vector<std::uint8_t> huffman = Numbered(1, 1, 0, false);
  huffman[2] = 32;
  std::vector<std::uint8_t> rawMap = MakeSun({.type = 1, .depth = 8});
  rawMap[27] = 2;  // RMT_RAW
  std::vector<std::uint8_t> tiff = MakeSun({.type = 4, .depth = 8});
  std::vector<std::uint8_t> reserved = Numbered(1, 1, 0xC0, false);
  for (const auto* file : {&huffman, &rawMap, &tiff, &reserved}) {
    const Decoded d = DecodeBytes(*file);
    EXPECT_EQ(d.summary.stop.reason, StopReason::NotDecoded);
    EXPECT_NE(std::string(d.summary.stop.detail), "");
    EXPECT_EQ(d.summary.pixelsDecoded, 0u);
  }
  EXPECT_NE(std::string(DecodeBytes(huffman).summary.stop.detail).find("32 and 33"),
            std::string::npos);
}

TEST(PictureDecoder, HugeClaimsStopQuicklyInBoundedMemory) {
  const auto start = std::chrono::steady_clock::now();
  // 65,535 x 65,535 of 32 bits over a few bytes, raw and run-length; a map of 65,535 entries that
  // is not there; a run-length stream of a megabyte of runs for a picture that needs far more.
  std::vector<std::uint8_t> raw = Numbered(1, 1, 0x28, false);
  raw[12] = raw[13] = raw[14] = raw[15] = 0xFF;
  raw[16] = 32;
  std::vector<std::uint8_t> rle = raw;
  rle[2] = 10;
  rle.resize(18);
  for (int i = 0; i < (1 << 18); ++i) rle.insert(rle.end(), {0xFF, 1, 2, 3});
  TgaFile bigMap{.type = 1, .depth = 16, .entrySize = 32, .mapLength = 65535};
  std::vector<std::uint8_t> map = MakeTga(bigMap);
  map.resize(18 + 1000);
  for (const auto* file : {&raw, &rle, &map}) {
    const Decoded d = DecodeBytes(*file);
    EXPECT_EQ(d.summary.stop.reason, StopReason::FileEnds);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  // Sun dimensions beyond any row the decoder holds, and limits asked for.
  std::vector<std::uint8_t> wide = MakeSun({.type = 1, .depth = 32, .width = 1, .height = 1});
  wide[4] = wide[5] = wide[6] = wide[7] = 0xFF;
  EXPECT_EQ(DecodeBytes(wide).summary.stop.reason, StopReason::OverLimits);
  EXPECT_EQ(DecodeBytes(raw, {.maxPixels = 1 << 20}).summary.stop.reason, StopReason::OverLimits);
}

TEST(PictureDecoder, LocatesTheBytesOfEachPixel) {
  // Run-length, bottom-left: a run of 2 then a raw packet of 2 make the bottom row.
  std::vector<std::uint8_t> file = Numbered(2, 2, 0x00, true);
  file.resize(18);
  file.insert(file.end(), {0x81, 1, 2, 3, 0x01, 4, 5, 6, 7, 8, 9});
  MemorySource source(file);
  PictureDecoder decoder(*ReadPictureHeader(source), source);
  (void)decoder.Decode(nullptr);
  const PixelProvenance run = decoder.Locate(1, 1);
  EXPECT_TRUE(run.decoded && run.inPacket && run.runPacket);
  EXPECT_EQ(run.packetOffset, 18u);
  EXPECT_EQ(run.packetSize, 4u);
  EXPECT_EQ(run.packetNumber, 0u);
  EXPECT_EQ(run.bytesOffset, 19u);
  const PixelProvenance literal = decoder.Locate(1, 0);
  EXPECT_FALSE(literal.runPacket);
  EXPECT_EQ(literal.packetOffset, 22u);
  EXPECT_EQ(literal.packetSize, 7u);
  EXPECT_EQ(literal.packetNumber, 1u);
  EXPECT_EQ(literal.bytesOffset, 26u);
  EXPECT_FALSE(decoder.Locate(2, 0).decoded);

  // And the other way: the run's header makes the bottom row, a literal byte one pixel.
  EXPECT_EQ(decoder.PixelsOf(18).pixels, (std::vector<PixelSpan>{{1, 0, 2}}));
  EXPECT_EQ(decoder.PixelsOf(27).pixels, (std::vector<PixelSpan>{{0, 1, 2}}));
  EXPECT_EQ(decoder.PixelsOf(22).pixels, (std::vector<PixelSpan>{{0, 0, 2}}));
  EXPECT_EQ(decoder.PixelsOf(3).part, ByteUse::Part::Other);

  // What a reader needs to do the same without the decoder: the layout, and the stream at the
  // start of each stored row (the raw packet of the top row starts with it).
  const PictureLayout layout = decoder.Layout();
  EXPECT_EQ(layout.dataOffset, 18u);
  EXPECT_EQ(layout.rowBytes, 6u);
  EXPECT_TRUE(layout.runLength && !layout.topOrigin && !layout.mapped);
  EXPECT_EQ(decoder.CheckpointStride(), 1u);
  const std::vector<RowCheckpoint> rows = decoder.Checkpoints();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].offset, 18u);
  EXPECT_EQ(rows[1].offset, 22u);
  EXPECT_EQ(rows[1].remaining, 0u);
  EXPECT_EQ(rows[1].packetNumber, 1u);
}

TEST(PictureDecoder, LocatesColourMapEntries) {
  TgaFile mapped{.type = 9,
                 .depth = 16,
                 .entrySize = 24,
                 .firstEntry = 300,
                 .mapLength = 11,
                 .descriptor = 0x30,
                 .width = 7,
                 .height = 5};
  const std::vector<std::uint8_t> file = MakeTga(mapped);
  MemorySource source(file);
  PictureDecoder decoder(*ReadPictureHeader(source), source);
  (void)decoder.Decode(nullptr);
  for (std::uint32_t y = 0; y < 5; ++y) {
    for (std::uint32_t x = 0; x < 7; ++x) {
      const PixelProvenance p = decoder.Locate(x, y);
      ASSERT_TRUE(p.decoded && p.mapped && !p.outsideMap);
      EXPECT_EQ(p.mapEntryOffset, 18u + (p.mapIndex - 300u) * 3u);
      // The byte of the pixel's index makes that pixel among others.
      bool found = false;
      for (const PixelSpan& s : decoder.PixelsOf(p.bytesOffset).pixels) {
        found = found || (s.displayRow == y && s.xBegin <= x && x < s.xEnd);
      }
      EXPECT_TRUE(found) << x << "," << y;
    }
  }
  const ByteUse entry = decoder.PixelsOf(18 + 3 * 4 + 1);
  EXPECT_EQ(entry.part, ByteUse::Part::ColourMapEntry);
  EXPECT_EQ(entry.mapEntry, 304u);
}

TEST(PictureDecoder, SunRunLengthProvenance) {
  std::vector<std::uint8_t> file = MakeSun({.type = 2, .depth = 8, .width = 3, .height = 2});
  file.resize(32);
  // Row 0: 7, then 0x80 as a value, then a run of 3 fives: its last pixel, its pad byte and
  // row 1's first pixel.
  file.insert(file.end(), {7, 0x80, 0x00, 0x80, 0x02, 5, 9, 0, 0});
  MemorySource source(file);
  PictureDecoder decoder(*ReadPictureHeader(source), source);
  const PictureSummary summary = decoder.Decode(nullptr);
  EXPECT_EQ(summary.stop.reason, StopReason::Complete);
  const PixelProvenance escaped = decoder.Locate(1, 0);
  EXPECT_TRUE(escaped.inPacket);
  EXPECT_EQ(escaped.packetOffset, 33u);
  EXPECT_EQ(escaped.packetSize, 2u);
  const PixelProvenance run = decoder.Locate(0, 1);
  EXPECT_TRUE(run.runPacket);
  EXPECT_EQ(run.packetOffset, 35u);
  EXPECT_EQ(run.bytesOffset, 37u);
  EXPECT_EQ(decoder.PixelsOf(35).pixels, (std::vector<PixelSpan>{{0, 2, 3}, {1, 0, 1}}));
  EXPECT_EQ(decoder.PixelsOf(38).pixels, (std::vector<PixelSpan>{{1, 1, 2}}));
}

TEST(PictureDecoder, FilesReadAsMemory) {
  const auto path = std::filesystem::temp_directory_path() / "zda-picture-file-source.tga";
  const std::vector<std::uint8_t> bytes =
      MakeTga({.type = 10, .depth = 32, .descriptor = 8, .width = 301, .height = 257});
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
  }
  const auto file = FileSource::Open(path);
  ASSERT_TRUE(file);
  const auto header = ReadPictureHeader(*file);
  ASSERT_TRUE(header);
  std::vector<Rgba> fromFile;
  PictureDecoder decoder(*header, *file);
  const PictureSummary summary = decoder.Decode([&](const PictureRow& row) {
    fromFile.insert(fromFile.end(), row.pixels.begin(), row.pixels.end());
  });
  EXPECT_EQ(summary.stop.reason, StopReason::Complete);
  std::vector<Rgba> fromMemory;
  MemorySource memory(bytes);
  PictureDecoder(*header, memory).Decode([&](const PictureRow& row) {
    fromMemory.insert(fromMemory.end(), row.pixels.begin(), row.pixels.end());
  });
  EXPECT_EQ(fromFile, fromMemory);
  std::filesystem::remove(path);
  EXPECT_FALSE(FileSource::Open(path));
}

}  // namespace
}  // namespace zda::picture
