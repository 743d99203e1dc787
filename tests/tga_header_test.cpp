// The TGA sequence and its header step: the items of the 18-byte header, the texts for coded
// values, the level mark, trailing bytes of a file without a footer, and the report summary.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "support/analysis_run.h"
#include "support/tga_builder.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

// Checks the items made from the 18-byte header, the level mark and image data behind them, and
// the summary. Whole-file tests fill a TgaHeaderFields, let TgaBuilder turn it into bytes and run
// AnalyzeBytes. The items come back in the result, but the summary is read from the global
// analyzerContext and so has to be looked at before the next run. Tests of ReadTgaHeader alone use
// a StepHarness and pass the remaining byte count themselves, which separates a count that is too
// small from a file that is too short.
constexpr int FIELD = 14;

// The offset counts from the start of the file, and value is compared only when kind is set.
struct ExpectedItem {
  const char* name;
  int level;
  std::uint32_t offset;
  std::uint32_t size;
  std::optional<int> kind;  // nullopt: no value record
  std::uint32_t value;
};

// Compares an ordinary item, not a level mark. A title has no value record, so its kind must be
// empty and its value is not looked at.
void ExpectItem(const Item& item, const ExpectedItem& expected) {
  SCOPED_TRACE(expected.name);
  EXPECT_FALSE(item.levelMark);
  EXPECT_EQ(item.name, expected.name);
  EXPECT_EQ(item.level, expected.level);
  EXPECT_EQ(item.offset, expected.offset);
  EXPECT_EQ(item.size, expected.size);
  EXPECT_EQ(item.valueKind, expected.kind);
  if (expected.kind) {
    EXPECT_EQ(ValueNumber(item), expected.value);
  }
}

// Two-byte fields get values with unequal bytes, such as 0x0102, so a swapped byte order is
// noticed. The size of 4 by 2 at 3 bytes a pixel asks for 24 bytes of image data.
TgaHeaderFields DistinctHeader() {
  TgaHeaderFields header = TrueColorHeader(4, 2);
  header.firstEntryIndex = 0x0102;  // no colour map, yet its fields are shown as stored
  header.colorMapLength = 0x0304;
  header.colorMapEntrySize = 5;
  header.xOrigin = 0x0506;
  header.yOrigin = 0x0708;
  header.imageDescriptor = 0x28;
  return header;
}

TEST(TgaHeaderTest, UncompressedFileYieldsHeaderItemsLevelMarkAndImageData) {
  TempDir dir;
  TgaBuilder tga(DistinctHeader());
  tga.Append(UncompressedPixels(DistinctHeader()));
  const AnalysisRun run = AnalyzeBytes(dir, "plain.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  EXPECT_EQ(run.error.table, MessageTable::STREAM);
  EXPECT_EQ(run.error.code, 0);

  // Levels show the nesting: 1 for the header, 2 for its two groups and FIELD for single values. A
  // group spans the fields below it, so Color Map Specification at 3 has 2 + 2 + 1 = 5 bytes.
  const std::vector<ExpectedItem> expected = {
      {"TGA File Header", 1, 0, 18, std::nullopt, 0},
      {"ID Length(Number of Characters in Identification Field)", FIELD, 0, 1, 0, 0},
      {"Color Map Type", FIELD, 1, 1, 0, 0},
      {"Image Type", FIELD, 2, 1, 0, 2},
      {"Color Map Specification", 2, 3, 5, std::nullopt, 0},
      {"First Entry Index", FIELD, 3, 2, 3, 0x0102},
      {"Color Map Length", FIELD, 5, 2, 3, 0x0304},
      {"Color Map Entry Size", FIELD, 7, 1, 0, 5},
      {"Image Specification", 2, 8, 10, std::nullopt, 0},
      {"X Origin of Image", FIELD, 8, 2, 3, 0x0506},
      {"Y Origin of Image", FIELD, 10, 2, 3, 0x0708},
      {"Image Width", FIELD, 12, 2, 3, 4},
      {"Image Height", FIELD, 14, 2, 3, 2},
      {"Pixel Depth", FIELD, 16, 1, 0, 24},
      {"Image Descriptor", FIELD, 17, 1, 0, 0x28},
  };
  // Fifteen header items, the level mark and the image data make 17. This has to stop the test on
  // failure, as fixed indexes up to 16 follow.
  ASSERT_EQ(run.items.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) ExpectItem(run.items[i], expected[i]);
  EXPECT_EQ(run.items[2].descriptions, std::vector<std::string>{"No color-map data"});
  EXPECT_EQ(run.items[3].descriptions, std::vector<std::string>{"Uncompressed, RGB images"});
  // 0x28 is 0010 1000 in binary: the low four bits give 8, bit 5 puts the origin at the top, and
  // the two highest bits are 0 for non-interleaved.
  EXPECT_EQ(run.items[14].details,
            (std::vector<std::string>{"number of attribute bits associated with each = 8",
                                      "Origin in upper left-hand corner", "non-interleaved"}));
  EXPECT_TRUE(run.items[15].levelMark);
  EXPECT_EQ(run.items[15].level, 1);
  ExpectItem(run.items[16], {"Image Data(RAW data)", FIELD, 18, 24, std::nullopt, 0});

  const ReportSummary& summary = analyzerContext.summary;
  EXPECT_EQ(summary.summaryValid, 1u);
  EXPECT_EQ(summary.fileType, 0);
  EXPECT_EQ(summary.imageType, 2);
  // Copied from the header's colour map length even though the colour map type says that there is
  // no map.
  EXPECT_EQ(summary.paletteEntries, 0x0304);
  EXPECT_EQ(summary.pixelDepth, 24);
  EXPECT_EQ(summary.imageWidth, 4);
  EXPECT_EQ(summary.imageHeight, 2);
  EXPECT_EQ(summary.compression, 0);
}

TEST(TgaHeaderTest, BytesAfterImageDataOfAFileWithoutFooterBecomeOneUnknownItem) {
  TempDir dir;
  TgaBuilder tga(TrueColorHeader(4, 2));
  const std::uint32_t pixelsAt = tga.Append(UncompressedPixels(TrueColorHeader(4, 2)));
  // Without a footer, whatever follows the 24 image bytes is reported as one piece, with a place
  // and a size but no value.
  const std::uint32_t trailingAt = tga.AppendFill(100, 0xEE);
  ASSERT_EQ(trailingAt, pixelsAt + 24);
  const AnalysisRun run = AnalyzeBytes(dir, "tail.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  ASSERT_FALSE(run.items.empty());
  const Item& last = run.items.back();
  EXPECT_EQ(last.name, "Unkown Data");
  EXPECT_EQ(last.level, FIELD);
  EXPECT_EQ(last.offset, trailingAt);
  EXPECT_EQ(last.size, 100u);
  EXPECT_FALSE(last.valueKind);
  EXPECT_EQ(ItemsNamed(run.items, "Unkown Data").size(), 1u);
}

// The counterpart with no bytes left over: an unknown item of size 0 must not be written.
TEST(TgaHeaderTest, FileEndingWithItsImageDataHasNoUnknownItem) {
  TempDir dir;
  TgaBuilder tga(TrueColorHeader(4, 2));
  tga.Append(UncompressedPixels(TrueColorHeader(4, 2)));
  const AnalysisRun run = AnalyzeBytes(dir, "exact.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  EXPECT_TRUE(ItemsNamed(run.items, "Unkown Data").empty());
}

// Image type byte: its text, and the compression the summary reports.
struct ImageTypeRow {
  const char* label;
  std::uint8_t imageType;
  const char* text;  // null: no description
  // In the rows below this is 0 for types up to 7, 1 from 9 to 15 and 10 from 16 on, including
  // types that have no text.
  std::int32_t compression;
};

class TgaImageTypeTest : public ::testing::TestWithParam<ImageTypeRow> {};

TEST_P(TgaImageTypeTest, TextAndSummaryFollowTheTypeByte) {
  const ImageTypeRow& row = GetParam();
  TempDir dir;
  // With no pixels to store, the file ends with its header and the run-length types need no
  // encoded data.
  TgaHeaderFields header = TrueColorHeader(0, 0);  // no image data to measure
  header.imageType = row.imageType;
  TgaBuilder tga(header);
  const AnalysisRun run = AnalyzeBytes(dir, "type.tga", tga.bytes());
  ASSERT_EQ(run.result, 1);
  const auto typeItems = ItemsNamed(run.items, "Image Type");
  ASSERT_EQ(typeItems.size(), 1u);
  EXPECT_EQ(ValueNumber(typeItems[0]), row.imageType);
  // A type without a text is no error: its item still carries the number and lacks only the
  // description.
  if (row.text != nullptr) {
    EXPECT_EQ(typeItems[0].descriptions, std::vector<std::string>{row.text});
  } else {
    EXPECT_TRUE(typeItems[0].descriptions.empty());
  }
  EXPECT_EQ(analyzerContext.summary.imageType, row.imageType);
  EXPECT_EQ(analyzerContext.summary.compression, row.compression);
}

INSTANTIATE_TEST_SUITE_P(
    Types, TgaImageTypeTest,
    ::testing::Values(
        ImageTypeRow{"NoImage", 0, "No image data included", 0},
        ImageTypeRow{"ColorMapped", 1, "Uncompressed, color-mapped images", 0},
        ImageTypeRow{"Rgb", 2, "Uncompressed, RGB images", 0},
        ImageTypeRow{"Grey", 3, "Uncompressed, black and white images", 0},
        ImageTypeRow{"Type4", 4, nullptr, 0}, ImageTypeRow{"Type7", 7, nullptr, 0},
        ImageTypeRow{"RleColorMapped", 9, "Runlength encoded color-mapped images", 1},
        ImageTypeRow{"RleRgb", 10, "Runlength encoded RGB images", 1},
        ImageTypeRow{"RleGrey", 11, "Compressed, black and white images", 1},
        ImageTypeRow{"Type12", 12, nullptr, 1}, ImageTypeRow{"Type15", 15, nullptr, 1},
        ImageTypeRow{"Type16", 16, nullptr, 10},
        ImageTypeRow{"Huffman", 32,
                     "Compressed color-mapped data,using Huffman,Delta,and runlength encoding", 10},
        ImageTypeRow{"Quadtree", 33,
                     "Compressed color-mapped data,using Huffman,Delta,and runlength encoding. "
                     "4-pass quadtree-type process",
                     10},
        ImageTypeRow{"Type255", 255, nullptr, 10}),
    [](const auto& tested) { return std::string(tested.param.label); });

// Types 0 and 1 have a text, while 2 is accepted and shown without one.
TEST(TgaHeaderTest, ColorMapTypeTexts) {
  const struct {
    std::uint8_t colorMapType;
    std::vector<std::string> texts;
  } rows[] = {{0, {"No color-map data"}}, {1, {"A color-map data"}}, {2, {}}};
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.colorMapType));
    TempDir dir;
    TgaHeaderFields header = TrueColorHeader(0, 0);
    header.colorMapType = row.colorMapType;  // length 0: nothing to skip
    const AnalysisRun run = AnalyzeBytes(dir, "map.tga", TgaBuilder(header).bytes());
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(ItemsNamed(run.items, "Color Map Type").at(0).descriptions, row.texts);
  }
}

// The low four bits give the attribute count, bit 5 the origin and the top two bits the
// interleaving. 0xA1 is 1010 0001 and so gives 1, upper left and four way. With both top bits set,
// as in 0xC0, there is no interleaving text and two details remain.
TEST(TgaHeaderTest, DescriptorDetails) {
  const std::string bits = "number of attribute bits associated with each = ";
  const struct {
    std::uint8_t descriptor;
    std::vector<std::string> details;
  } rows[] = {
      {0x28, {bits + "8", "Origin in upper left-hand corner", "non-interleaved"}},
      {0x08, {bits + "8", "Origin in lower left-hand corner", "non-interleaved"}},
      {0x0F, {bits + "15", "Origin in lower left-hand corner", "non-interleaved"}},
      {0x40, {bits + "0", "Origin in lower left-hand corner", "two-way (even/odd) interleaving"}},
      {0xA1, {bits + "1", "Origin in upper left-hand corner", "four way interleaving"}},
      {0xC0, {bits + "0", "Origin in lower left-hand corner"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.descriptor));
    TempDir dir;
    TgaHeaderFields header = TrueColorHeader(0, 0);
    header.imageDescriptor = row.descriptor;
    const AnalysisRun run = AnalyzeBytes(dir, "desc.tga", TgaBuilder(header).bytes());
    ASSERT_EQ(run.result, 1);
    EXPECT_EQ(ItemsNamed(run.items, "Image Descriptor").at(0).details, row.details);
  }
}

// The summary takes the 16 stored bits as a signed number: 0x8000 becomes -32768, 0xFFFF becomes
// -1 and 0x8001 becomes -32767. The analysis still succeeds with such sizes, but reports no image
// data.
TEST(TgaHeaderTest, StoredValuesFrom32768CountAsNegativeInTheSummary) {
  TempDir dir;
  TgaHeaderFields header = TrueColorHeader(0x8000, 0xFFFF);
  header.colorMapLength = 0x8001;  // no colour map type: the length is only reported
  const AnalysisRun run = AnalyzeBytes(dir, "neg.tga", TgaBuilder(header).bytes());
  ASSERT_EQ(run.result, 1);
  EXPECT_TRUE(ItemsNamed(run.items, "Image Data(RAW data)").empty());
  EXPECT_EQ(analyzerContext.summary.imageWidth, -32768);
  EXPECT_EQ(analyzerContext.summary.imageHeight, -1);
  EXPECT_EQ(analyzerContext.summary.paletteEntries, -32767);
  // The items show the bytes as stored.
  EXPECT_EQ(ValueNumber(ItemsNamed(run.items, "Image Width").at(0)), 0x8000u);
}

TEST(TgaHeaderTest, FilesShorterThanAHeaderFailWithoutHeaderItems) {
  for (std::size_t length : {3u, 17u}) {
    SCOPED_TRACE(length);
    TempDir dir;
    Bytes bytes = TgaBuilder(TrueColorHeader(1, 1)).bytes();
    // Cuts a good header to 3 or 17 bytes. The run then hands back an empty block and no valid
    // summary, even for the fields that are whole.
    bytes.resize(length);
    const AnalysisRun run = AnalyzeBytes(dir, "short.tga", bytes);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.error.table, MessageTable::PLUGIN);
    EXPECT_EQ(run.error.code, PLUGIN_ERR_TGA_HEADER);
    EXPECT_TRUE(run.block.empty());
    EXPECT_EQ(analyzerContext.summary.summaryValid, 0u);
  }
}

// The remaining count promises a whole header but the file ends inside it: every field that
// arrived whole has its item, the field the file ends in fails with code 12.
TEST(TgaHeaderTest, FileEndingInsideAFieldFailsAfterTheCompleteFields) {
  const Bytes full = TgaBuilder(DistinctHeader()).bytes();
  // File offsets at which each field ends, in item order.
  const std::uint32_t fieldEnds[] = {1, 2, 3, 5, 7, 8, 10, 12, 14, 16, 17, 18};
  for (std::uint32_t length = 0; length < 18; ++length) {
    SCOPED_TRACE(length);
    TempDir dir;
    const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length));
    StepHarness harness(dir.Write("cut.tga", cut));
    // Claims a whole header in each round, so the check on the count passes and the fields are
    // read until the file ends.
    std::uint32_t remaining = 18;
    TgaHeader header{};
    EXPECT_EQ(Answer(ReadTgaHeader(harness.context(), harness.file(), 1, remaining, header)), -1);
    EXPECT_EQ(StepError().code, PLUGIN_ERR_TGA_HEADER);
    std::size_t complete = 0;
    // Counts the fields that end within the file. At length 6 these are the ones ending at 1, 2, 3
    // and 5, which with the header item and the colour map group make 6 items. At length 0 the
    // header item stands alone.
    for (std::uint32_t end : fieldEnds) complete += end <= length ? 1 : 0;
    const auto items = harness.Items();
    // The header item and the groups reached, plus one item per complete field.
    const std::size_t groups = 1u + (length >= 3 ? 1u : 0u) + (length >= 8 ? 1u : 0u);
    EXPECT_EQ(items.size(), groups + complete);
  }
}

TEST(TgaHeaderTest, HeaderStepRecordsWhatItReadAndConsumesEighteenBytes) {
  TempDir dir;
  TgaBuilder tga(DistinctHeader());
  tga.AppendFill(7);
  StepHarness harness(dir.Write("h.tga", tga.bytes()));
  // The 18 header bytes and 7 of filler. The step lowers the count through the reference by what
  // it consumed, which leaves 7, and its answer is the same 18.
  std::uint32_t remaining = 25;
  TgaHeader header{};
  EXPECT_EQ(Answer(ReadTgaHeader(harness.context(), harness.file(), 1, remaining, header)), 18);
  EXPECT_EQ(remaining, 7u);
  EXPECT_EQ(harness.file().Tell(), 18);
  EXPECT_EQ(header.imageType, 2);
  EXPECT_EQ(header.firstEntryIndex, 0x0102);
  EXPECT_EQ(header.colorMapLength, 0x0304);
  EXPECT_EQ(header.colorMapEntrySize, 5);
  EXPECT_EQ(header.xOrigin, 0x0506);
  EXPECT_EQ(header.yOrigin, 0x0708);
  EXPECT_EQ(header.width, 4);
  EXPECT_EQ(header.height, 2);
  EXPECT_EQ(header.pixelDepth, 24);
  EXPECT_EQ(header.imageDescriptor, 0x28);
}

TEST(TgaHeaderTest, RemainingCountOfSeventeenFailsWithoutItems) {
  TempDir dir;
  StepHarness harness(dir.Write("r.tga", TgaBuilder(TrueColorHeader(0, 0)).bytes()));
  // The file does hold all 18 bytes, so the count alone causes the failure. It is checked before
  // an item is written and stays at 17, as nothing was consumed.
  std::uint32_t remaining = 17;
  TgaHeader header{};
  EXPECT_EQ(Answer(ReadTgaHeader(harness.context(), harness.file(), 1, remaining, header)), -1);
  EXPECT_EQ(StepError().code, PLUGIN_ERR_TGA_HEADER);
  EXPECT_EQ(remaining, 17u);
  EXPECT_TRUE(harness.Items().empty());
}

TEST(TgaHeaderTest, FailedAnalysisLeavesNoValidSummary) {
  TempDir dir;
  // A successful run sets summaryValid to 1 first, so the 0 after the broken file shows that the
  // earlier summary is no longer taken as valid.
  ASSERT_EQ(AnalyzeBytes(dir, "ok.tga", TgaBuilder(TrueColorHeader(0, 0)).bytes()).result, 1);
  ASSERT_EQ(analyzerContext.summary.summaryValid, 1u);
  TgaBuilder broken(TrueColorHeader(4, 2));  // announces 24 bytes of image data, has none
  const AnalysisRun run = AnalyzeBytes(dir, "broken.tga", broken.bytes());
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.error.code, PLUGIN_ERR_FORMAT);
  EXPECT_EQ(analyzerContext.summary.summaryValid, 0u);
  // A failed run must let go of its file too: the context keeps no stream and no handle stays
  // open.
  EXPECT_EQ(analyzerContext.stream, nullptr);
  EXPECT_EQ(platform::seam::Counters().openHandles, 0);
}

}  // namespace
}  // namespace zda::test
