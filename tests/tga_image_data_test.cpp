// The identification field, the colour map and the image data: where each starts, how long it
// is, and the run-length scan that finds the end of compressed data.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "support/analysis_run.h"
#include "support/records.h"
#include "support/tga_builder.h"
#include "support/tga_step_header.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

// Builds TGA files, runs the analyzer over them and checks where the identification field, colour
// map and image data start and how long they are. Most tests run the whole analysis through
// AnalyzeBytes and look at its result, error and items. The others use AfterHeader to call one
// step by itself, then check its answer, the file position and the remaining count. In the tables
// for maps and raw images the filler is exactly as long as the expected size, so a miscount shows
// up as trailing data or as a failed run.
constexpr int FIELD = 14;

// A harness positioned after the 18-byte header, with the remaining count the sequence would
// have there.
struct AfterHeader {
  // The file must hold at least the 18 header bytes, since the subtraction below is unsigned and
  // would wrap to a huge count on a shorter one.
  explicit AfterHeader(const std::string& path) : harness(path) {
    (void)harness.file().Seek(
        TGA_HEADER_BYTES, platform::SEEK_FROM_START);  // the steps that follow check the position
    remaining = harness.context().fileSize - TGA_HEADER_BYTES;
    platform::seam::ResetFaults();  // the steps' own seeks are counted from 1
  }
  StepHarness harness;
  // Passed to the steps, which lower it by what they consume; a test can therefore check it after
  // the call.
  std::uint32_t remaining = 0;
};

// ---- Identification field ----

TEST(TgaImageIdTest, NoIdentificationFieldWritesNothing) {
  // Declared before the harness on purpose: locals are destroyed in reverse order, so the harness
  // is gone before the directory that holds its file.
  TempDir dir;
  TgaBuilder tga(TrueColorHeader(0, 0));
  AfterHeader step(dir.Write("id0.tga", tga.bytes()));
  const TgaHeader header = StepHeader(TrueColorHeader(0, 0));
  EXPECT_EQ(
      Answer(ReadImageId(step.harness.context(), step.harness.file(), step.remaining, header)), 0);
  // Still at the end of the header: an absent field must not move the position the next step
  // starts from.
  EXPECT_EQ(step.harness.file().Tell(), 18);
  EXPECT_TRUE(step.harness.Items().empty());
}

TEST(TgaImageIdTest, FieldIsOneWideItemWithItsBytesAsStored) {
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(0, 0);
  fields.idLength = 5;
  TgaBuilder tga(fields);
  // The 0 in the middle and the 0xFF show that the value is taken by length: a text copy would end
  // after the 'a'.
  tga.Append({'a', 0, 'b', 0xFF, 'c'});
  tga.AppendFill(3);
  AfterHeader step(dir.Write("id5.tga", tga.bytes()));
  const TgaHeader header = StepHeader(fields);
  EXPECT_EQ(
      Answer(ReadImageId(step.harness.context(), step.harness.file(), step.remaining, header)), 5);
  // Eight bytes follow the header, five of field and three of filler, so taking the field leaves 3
  // and puts the position at 18 + 5 = 23.
  EXPECT_EQ(step.remaining, 3u);
  EXPECT_EQ(step.harness.file().Tell(), 23);
  const auto items = step.harness.Items();
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].name, "Image ID");
  EXPECT_EQ(items[0].level, FIELD);
  EXPECT_EQ(items[0].offset, 18u);
  EXPECT_EQ(items[0].size, 5u);
  EXPECT_EQ(items[0].valueKind, 1);
  EXPECT_EQ(items[0].value, (Bytes{'a', 0, 'b', 0xFF, 'c'}));
}

TEST(TgaImageIdTest, IdentificationFieldCarriesA64BitOffsetRecord) {
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(0, 0);
  // The largest length a one-byte field can give, so the value is checked at its upper limit.
  fields.idLength = 255;
  TgaBuilder tga(fields);
  tga.AppendFill(255, 'x');
  const AnalysisRun run = AnalyzeBytes(dir, "wide.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  const auto id = ItemsNamed(run.items, "Image ID");
  ASSERT_EQ(id.size(), 1u);
  EXPECT_EQ(id[0].value, Bytes(255, 'x'));
  // name "Image ID", then the 64-bit offset record 08 BF with offset 18.
  const Bytes name = {'I', 'm', 'a', 'g', 'e', ' ', 'I', 'D'};
  // The two marker bytes, then the offset in eight bytes with the lowest first, which is why 18
  // comes before seven zeros.
  const Bytes expected = {8, 0xBF, 18, 0, 0, 0, 0, 0, 0, 0};
  const auto at = std::search(run.block.begin(), run.block.end(), name.begin(), name.end());
  ASSERT_NE(at, run.block.end());
  // The name is eight characters long, so at + 8 is the first byte behind it, where the offset
  // record has to begin.
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), at + 8));
}

// The header promises 40 bytes and 30 follow. The whole analysis knows the true remaining count,
// so the result is the format error and not the broken-header error of the next test.
TEST(TgaImageIdTest, FieldLongerThanTheRestOfTheFileIsAWrongFormat) {
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(0, 0);
  fields.idLength = 40;
  TgaBuilder tga(fields);
  tga.AppendFill(30);
  const AnalysisRun run = AnalyzeBytes(dir, "id40.tga", tga.bytes());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error.code, PLUGIN_ERR_FORMAT);
}

TEST(TgaImageIdTest, FileEndingInsideTheFieldFailsAsABrokenHeader) {
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(0, 0);
  fields.idLength = 10;
  TgaBuilder tga(fields);
  tga.AppendFill(4);
  AfterHeader step(dir.Write("idcut.tga", tga.bytes()));
  // With 100 bytes promised, the length of 10 is plausible and the failure comes only when the
  // file gives 4 bytes. This is how the test reaches the broken-header code instead of the format
  // error.
  std::uint32_t remaining = 100;  // promises more than the file holds
  const TgaHeader header = StepHeader(fields);
  EXPECT_EQ(Answer(ReadImageId(step.harness.context(), step.harness.file(), remaining, header)),
            -1);
  EXPECT_EQ(StepError().code, PLUGIN_ERR_TGA_HEADER);
  EXPECT_TRUE(step.harness.Items().empty());
}

// ---- Colour map ----

struct ColorMapRow {
  // Becomes the last part of the test's name, so it must be unique within its table and use only
  // letters, digits and underscores.
  const char* label;
  std::uint8_t colorMapType;
  std::uint16_t length;
  std::uint8_t entrySize;
  std::uint32_t size;  // 0: no item
};

// Adds nothing to the base; it ties the row type to the TEST_P body, which fetches its row with
// GetParam.
class TgaColorMapTest : public ::testing::TestWithParam<ColorMapRow> {};

// The image is 0 by 0, so the map is the only thing that may follow the header and has to account
// for every filler byte.
TEST_P(TgaColorMapTest, SizeIsWholeBytesPerEntryTimesLength) {
  const ColorMapRow& row = GetParam();
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(0, 0);
  fields.colorMapType = row.colorMapType;
  fields.colorMapLength = row.length;
  fields.colorMapEntrySize = row.entrySize;
  fields.firstEntryIndex = 7;  // plays no part in the size
  TgaBuilder tga(fields);
  tga.AppendFill(row.size);
  const AnalysisRun run = AnalyzeBytes(dir, "map.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  const auto map = ItemsNamed(run.items, "Color map data");
  // Rows without a map still need a successful run; they only must not produce an item, not even
  // one of size 0.
  if (row.size == 0) {
    EXPECT_TRUE(map.empty());
    return;
  }
  ASSERT_EQ(map.size(), 1u);
  EXPECT_EQ(map[0].level, FIELD);
  EXPECT_EQ(map[0].offset, 18u);
  EXPECT_EQ(map[0].size, row.size);
  EXPECT_FALSE(map[0].valueKind);
  EXPECT_TRUE(ItemsNamed(run.items, "Unkown Data").empty());
}

// Entry bits are rounded up to whole bytes and then multiplied by the length: 15 bits take 2
// bytes, so 256 entries take 512, and 9 entries of 1 bit take 9. A map needs a non-zero type,
// whatever its value: type 7 with 4 entries of 3 bytes gives 12, while type 0 gives none despite
// its length of 256.
INSTANTIATE_TEST_SUITE_P(
    Maps, TgaColorMapTest,
    ::testing::Values(ColorMapRow{"Rgb24", 1, 256, 24, 768}, ColorMapRow{"Rgb15", 1, 256, 15, 512},
                      ColorMapRow{"Rgb16", 1, 256, 16, 512}, ColorMapRow{"Rgba32", 1, 10, 32, 40},
                      ColorMapRow{"Bits1", 1, 9, 1, 9}, ColorMapRow{"EntrySize0", 1, 256, 0, 0},
                      ColorMapRow{"Length0", 1, 0, 24, 0},
                      ColorMapRow{"AnyNonZeroType", 7, 4, 24, 12},
                      ColorMapRow{"NoMapDespiteLength", 0, 256, 24, 0}),
    [](const auto& tested) { return std::string(tested.param.label); });

TEST(TgaColorMapStepTest, MapAfterIdentificationFieldStartsAfterIt) {
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(0, 0);
  fields.idLength = 3;
  fields.colorMapType = 1;
  fields.colorMapLength = 2;
  fields.colorMapEntrySize = 24;
  TgaBuilder tga(fields);
  tga.Append({'i', 'd', '!'});
  tga.AppendFill(6);
  const AnalysisRun run = AnalyzeBytes(dir, "idmap.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  // The map starts after the 18 header bytes and the 3 identification bytes.
  EXPECT_EQ(ItemsNamed(run.items, "Color map data").at(0).offset, 21u);
}

TEST(TgaColorMapStepTest, NegativeOrOversizedMapIsAWrongFormat) {
  const struct {
    std::uint16_t length;
    // Bytes placed after the header. In the last row 100 entries of 3 bytes need 300, so 299 is
    // one byte short; the first two rows have the top bit of the 16-bit length set.
    std::size_t present;
  } rows[] = {{0x8000, 0}, {0xFFFF, 64}, {100, 299}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.length);
    TempDir dir;
    TgaHeaderFields fields = TrueColorHeader(0, 0);
    fields.colorMapType = 1;
    fields.colorMapLength = row.length;
    fields.colorMapEntrySize = 24;
    TgaBuilder tga(fields);
    tga.AppendFill(row.present);
    const AnalysisRun run = AnalyzeBytes(dir, "badmap.tga", tga.bytes());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.error.code, PLUGIN_ERR_FORMAT);
  }
}

// ---- Uncompressed image data ----

struct RawRow {
  const char* label;
  std::uint8_t imageType;
  std::uint16_t width;
  std::uint16_t height;
  std::uint8_t depth;
  std::uint32_t size;  // 0: no image data item
};

class TgaRawImageTest : public ::testing::TestWithParam<RawRow> {};

// The filler is exactly the expected size, so a size too large fails the run and one too small
// leaves an unknown-data item.
TEST_P(TgaRawImageTest, SizeIsRowsOfWholeBytes) {
  const RawRow& row = GetParam();
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(row.width, row.height, row.depth);
  fields.imageType = row.imageType;
  TgaBuilder tga(fields);
  tga.AppendFill(row.size, 0x55);
  const AnalysisRun run = AnalyzeBytes(dir, "raw.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  const auto data = ItemsNamed(run.items, "Image Data(RAW data)");
  EXPECT_TRUE(ItemsNamed(run.items, "Unkown Data").empty());
  if (row.size == 0) {
    EXPECT_TRUE(data.empty());
    return;
  }
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].level, FIELD);
  EXPECT_EQ(data[0].offset, 18u);
  EXPECT_EQ(data[0].size, row.size);
  EXPECT_FALSE(data[0].valueKind);
}

// Each row of pixels is rounded up to whole bytes before it is multiplied by the height: 3 pixels
// of 4 bits are 12 bits, so 2 bytes, and two rows take 4. Depth 15 counts as 16, giving 10 * 2 *
// 10 = 200, not the 190 that packed bits would give. A zero dimension, zero depth, image type 0 or
// a width of 0x8000 yields no item, yet the run succeeds.
INSTANTIATE_TEST_SUITE_P(
    Images, TgaRawImageTest,
    ::testing::Values(RawRow{"Depth24", 2, 10, 10, 24, 300}, RawRow{"Depth15", 2, 10, 10, 15, 200},
                      RawRow{"Depth16", 2, 10, 10, 16, 200}, RawRow{"Depth32", 2, 10, 10, 32, 400},
                      RawRow{"Depth1", 3, 10, 10, 1, 20}, RawRow{"Depth1Narrow", 3, 3, 1, 1, 1},
                      RawRow{"Depth4Odd", 1, 3, 2, 4, 4}, RawRow{"Huffman", 32, 10, 10, 8, 100},
                      RawRow{"Quadtree", 33, 2, 2, 8, 4}, RawRow{"Width0", 2, 0, 10, 24, 0},
                      RawRow{"Height0", 2, 10, 0, 24, 0}, RawRow{"Depth0", 2, 10, 10, 0, 0},
                      RawRow{"NegativeWidth", 2, 0x8000, 1, 8, 0},
                      RawRow{"NoImageType", 0, 10, 10, 24, 0}),
    [](const auto& tested) { return std::string(tested.param.label); });

TEST(TgaRawImageStepTest, ImageDataLargerThanTheRestOfTheFileIsAWrongFormat) {
  TempDir dir;
  TgaBuilder tga(TrueColorHeader(10, 10));
  // 10 by 10 pixels of 3 bytes need 300, so the file is a single byte short.
  tga.AppendFill(299);
  const AnalysisRun run = AnalyzeBytes(dir, "short.tga", tga.bytes());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error.code, PLUGIN_ERR_FORMAT);
}

TEST(TgaRawImageStepTest, ImageDataFollowsIdentificationFieldAndColorMap) {
  TempDir dir;
  TgaHeaderFields fields = TrueColorHeader(2, 2, 8);
  fields.imageType = 1;
  fields.idLength = 2;
  fields.colorMapType = 1;
  fields.colorMapLength = 3;
  fields.colorMapEntrySize = 24;
  TgaBuilder tga(fields);
  tga.Append({'i', 'd'});
  tga.AppendFill(9);
  tga.AppendFill(4);
  const AnalysisRun run = AnalyzeBytes(dir, "all.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  // The header's items come earlier in the list, so only the last three are compared, in file
  // order.
  const std::vector<Item> tail(run.items.end() - 3, run.items.end());
  EXPECT_EQ(ItemNames(tail),
            (std::vector<std::string>{"Image ID", "Color map data", "Image Data(RAW data)"}));
  // 18 header bytes, 2 of identification and 3 * 3 of colour map put the image at 29.
  EXPECT_EQ(run.items.back().offset, 29u);
  EXPECT_EQ(run.items.back().size, 4u);
}

// An uncompressed image of any size costs the same few reads: its data is skipped, never read.
TEST(TgaRawImageStepTest, HugeUncompressedImageIsSkippedNotRead) {
  constexpr std::uint64_t GIB = 1ull << 30;
  for (bool withFooter : {false, true}) {
    SCOPED_TRACE(withFooter);
    TempDir dir;
    const TgaHeaderFields fields = TrueColorHeader(16384, 16384, 32);  // 1 GiB of pixels
    const std::uint64_t size = TGA_HEADER_BYTES + GIB + (withFooter ? TGA_FOOTER_BYTES : 0);
    const std::string path = dir.WriteSparse("huge.tga", size);
    Bytes head;
    PutTgaHeader(head, fields);
    Bytes footer;
    PutTgaFooter(footer, 0, 0);
    {
      // Opening for both input and output keeps the file's existing length; output alone would
      // truncate it. The enclosing block closes the stream, so the bytes are on file before the
      // analysis opens it.
      std::fstream out(path, std::ios::in | std::ios::out | std::ios::binary);
      out.write(reinterpret_cast<const char*>(head.data()),
                static_cast<std::streamsize>(head.size()));
      if (withFooter) {
        out.seekp(static_cast<std::streamoff>(size - TGA_FOOTER_BYTES));
        out.write(reinterpret_cast<const char*>(footer.data()),
                  static_cast<std::streamsize>(footer.size()));
      }
    }
    platform::seam::ResetFaults();
    // An offset in the middle of the pixels, set after the reset because the reset would clear it.
    platform::seam::Counters().failReadAt = TGA_HEADER_BYTES + GIB / 2;
    const AnalysisRun run = AnalyzePath(path);
    // Copied before the reset below, which sets the counter back.
    const long long reads = platform::seam::Counters().readCount;
    platform::seam::ResetFaults();
    ASSERT_EQ(run.result, 1) << run.error.code;
    // One read is allowed without a footer and two with one, however large the image between them
    // is.
    EXPECT_LE(reads, withFooter ? 2 : 1);
    const auto data = ItemsNamed(run.items, "Image Data(RAW data)");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].size, GIB);
    EXPECT_EQ(ItemsNamed(run.items, "TGA File Footer").size(), withFooter ? 1u : 0u);
  }
}

// ---- Run-length image data ----

struct RleRow {
  const char* label;
  TgaHeaderFields header;
  Bytes packets;
  // May be less than the packets hold; the rest is then expected as unknown data.
  std::uint32_t size;  // bytes of image data the scan accounts for
};

// Joins the parts in order. It also lets a row spell out raw bytes where the packet helpers would
// only build complete packets.
Bytes Packets(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

Bytes RunPacket(unsigned pixels, const Bytes& value) {
  Bytes out;
  PutRunPacket(out, pixels, value);
  return out;
}

// Pixel count and byte count are separate so that a row can promise more data than it supplies,
// such as 128 pixels of 3 bytes with only 100 bytes behind the header.
Bytes RawPacket(unsigned pixels, std::size_t bytes) {
  Bytes out;
  PutRawPacket(out, pixels, Bytes(bytes, 0x11));
  return out;
}

// Sets the image type last, over the one RleTrueColorHeader chose, so that one helper serves the
// types 9 to 12 used in the tables.
TgaHeaderFields RleHeader(std::uint8_t imageType, std::uint16_t width, std::uint16_t height,
                          std::uint8_t depth) {
  TgaHeaderFields header = RleTrueColorHeader(width, height, depth);
  header.imageType = imageType;
  return header;
}

class TgaRleScanTest : public ::testing::TestWithParam<RleRow> {};

// The scan stops at the packet that completes the last row; what follows is left to the
// trailing-data rule.
TEST_P(TgaRleScanTest, ScanEndsWithThePacketThatCompletesTheLastRow) {
  const RleRow& row = GetParam();
  TempDir dir;
  TgaBuilder tga(row.header);
  tga.Append(row.packets);
  // Unsigned, so a row's size must not exceed the length of its packets.
  const std::uint32_t extra = static_cast<std::uint32_t>(row.packets.size()) - row.size;
  const AnalysisRun run = AnalyzeBytes(dir, "rle.tga", tga.bytes());
  ASSERT_EQ(run.result, 1) << run.error.code;
  const auto data = ItemsNamed(run.items, "Image Data(commpressed)");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].level, FIELD);
  EXPECT_EQ(data[0].offset, 18u);
  EXPECT_EQ(data[0].size, row.size);
  EXPECT_FALSE(data[0].valueKind);
  const auto unknown = ItemsNamed(run.items, "Unkown Data");
  if (extra == 0) {
    EXPECT_TRUE(unknown.empty());
  } else {
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_EQ(unknown[0].offset, 18u + row.size);
    EXPECT_EQ(unknown[0].size, extra);
  }
  // Read from the shared context the run leaves behind, so it has to be checked before another
  // analysis starts.
  EXPECT_EQ(analyzerContext.summary.compression, 1);
}

// A run costs one header byte and one pixel value, a raw packet one header byte and all its
// pixels: RunThenRaw is 1 + 3 + 1 + 12 = 17. Pixels are counted across row ends, so a run of 8
// completes a 4 by 2 image in 4 bytes and the second run is left over. A run of 128 may pass the
// end of a 6-pixel image. Nine raw pixels of 1 bit need 2 bytes, so 3 with the header.
INSTANTIATE_TEST_SUITE_P(
    Scans, TgaRleScanTest,
    ::testing::Values(
        RleRow{"RunThenRaw", RleHeader(10, 4, 2, 24),
               Packets({RunPacket(4, {1, 2, 3}), RawPacket(4, 12)}), 17},
        RleRow{"OneRunCoversBothRows", RleHeader(10, 4, 2, 24),
               Packets({RunPacket(8, {1, 2, 3}), RunPacket(8, {4, 5, 6})}), 4},
        RleRow{"RunFinishesTwoShortRows", RleHeader(10, 2, 2, 24), RunPacket(4, {1, 2, 3}), 4},
        RleRow{"RunPassesTheLastRow", RleHeader(10, 3, 2, 24), RunPacket(128, {1, 2, 3}), 4},
        RleRow{"Raw15BitPixelsTakeTwoBytes", RleHeader(10, 8, 1, 15), RawPacket(8, 16), 17},
        RleRow{"Run15BitPixelTakesTwoBytes", RleHeader(10, 8, 1, 15), RunPacket(8, {1, 2}), 3},
        RleRow{
            "Grey8OnePixelPackets", RleHeader(11, 2, 2, 8),
            Packets({RunPacket(1, {1}), RunPacket(1, {2}), RunPacket(1, {3}), RunPacket(1, {4})}),
            8},
        RleRow{"ColorMappedIndexes", RleHeader(9, 5, 1, 8),
               Packets({RawPacket(3, 3), RunPacket(2, {9})}), 6},
        RleRow{"OneBitRawRoundsUp", RleHeader(11, 9, 1, 1), RawPacket(9, 2), 3},
        RleRow{"Depth32", RleHeader(10, 2, 1, 32), RawPacket(2, 8), 9},
        RleRow{"RowsSpanPackets", RleHeader(10, 3, 2, 24),
               Packets({RunPacket(2, {1, 1, 1}), RunPacket(2, {2, 2, 2}), RawPacket(2, 6)}), 15},
        RleRow{"AnyTypeWithBit3", RleHeader(12, 1, 1, 8), RunPacket(1, {7}), 2}),
    [](const auto& tested) { return std::string(tested.param.label); });

struct RleFailureRow {
  const char* label;
  TgaHeaderFields header;
  Bytes packets;
  int code;
};

class TgaRleFailureTest : public ::testing::TestWithParam<RleFailureRow> {};

TEST_P(TgaRleFailureTest, BrokenDataFailsWithItsCode) {
  const RleFailureRow& row = GetParam();
  TempDir dir;
  TgaBuilder tga(row.header);
  tga.Append(row.packets);
  const AnalysisRun run = AnalyzeBytes(dir, "bad.tga", tga.bytes());
  EXPECT_EQ(run.result, 0);
  // Checked along with the code, since the number is looked up in a message table.
  EXPECT_EQ(run.error.table, MessageTable::PLUGIN);
  EXPECT_EQ(run.error.code, row.code);
}

// Code 14 belongs to data that ends where a packet header is due, code 6 to data that ends inside
// a packet. The byte 0x83 announces a run of 4 pixels (low seven bits plus one), whose 3-byte
// value has only 2 bytes here; 128 pixels of 1 bit need 16 bytes and get 15.
INSTANTIATE_TEST_SUITE_P(
    Failures, TgaRleFailureTest,
    ::testing::Values(
        RleFailureRow{"NothingAfterTheHeader", RleHeader(10, 4, 2, 24), {}, 14},
        RleFailureRow{"EndsAfterFirstOfTwoPackets", RleHeader(10, 4, 2, 24),
                      RunPacket(4, {1, 2, 3}), 14},
        RleFailureRow{"RawPacketLongerThanTheFile", RleHeader(10, 128, 1, 24), RawPacket(128, 100),
                      6},
        RleFailureRow{"RunValueCutShort", RleHeader(10, 4, 1, 24), Packets({{0x83, 1, 2}}), 6},
        RleFailureRow{"OneBitRawPacketCutShort", RleHeader(11, 128, 1, 1), RawPacket(128, 15), 6}),
    [](const auto& tested) { return std::string(tested.param.label); });

TEST(TgaRleStepTest, FileEndingAtAPacketHeaderIsWrongImageData) {
  TempDir dir;
  const TgaHeaderFields fields = RleHeader(10, 4, 2, 24);
  TgaBuilder tga(fields);
  tga.Append(RunPacket(4, {1, 2, 3}));
  AfterHeader step(dir.Write("end.tga", tga.bytes()));
  // The packet completes the first of two rows, so the scan wants another header. The inflated
  // count lets it try, and the read itself meets the end of the file.
  std::uint32_t remaining = 1000;  // promises more than the file holds
  const TgaHeader header = StepHeader(fields);
  EXPECT_EQ(Answer(ScanRlePackets(step.harness.context(), step.harness.file(), remaining, header)),
            -1);
  EXPECT_EQ(StepError().code, PLUGIN_ERR_IMAGE_DATA);
  EXPECT_TRUE(step.harness.Items().empty());
}

TEST(TgaRleStepTest, ScanLeavesThePositionAfterTheLastPacketAndConsumesIt) {
  TempDir dir;
  const TgaHeaderFields fields = RleHeader(10, 4, 2, 24);
  TgaBuilder tga(fields);
  // These packets fill the 4 by 2 image exactly in 17 bytes; the 5 filler bytes after them must
  // stay unconsumed.
  tga.Append(Packets({RunPacket(4, {1, 2, 3}), RawPacket(4, 12)}));
  tga.AppendFill(5);
  AfterHeader step(dir.Write("pos.tga", tga.bytes()));
  const TgaHeader header = StepHeader(fields);
  EXPECT_EQ(
      Answer(MeasureImageData(step.harness.context(), step.harness.file(), step.remaining, header)),
      17);
  EXPECT_EQ(step.harness.file().Tell(), 18 + 17);
  EXPECT_EQ(step.remaining, 5u);
}

}  // namespace
}  // namespace zda::test
