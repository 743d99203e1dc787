/*
 * Checks the Sun raster analyser by building small files from header fields, mostly in both byte
 * orders, and comparing the recorded items with tables of expected ones. One fixture runs the
 * complete analysis, parses the returned block and looks at the summary left in the global
 * analyzerContext, which has to be read before another analysis runs. A second fixture calls
 * AnalyzeSunRaster with its own stream, so that items recorded before a failure can be inspected.
 * The last test runs real files from a corpus directory and checks that their items add up to the
 * file size.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "stream/readers.h"
#include "sunraster/sun_raster_format.h"
#include "support/analysis_run.h"
#include "support/records.h"
#include "support/sun_raster_builder.h"

namespace zda::test {
namespace {

// Expectations are built once from the fields and compared under each order, so a word decoded
// with the wrong readers no longer equals the field it was built from.
constexpr RasterOrder BOTH_ORDERS[] = {RasterOrder::BIG, RasterOrder::LITTLE};

const char* OrderName(RasterOrder order) {
  return order == RasterOrder::BIG ? "big" : "little";
}

// A region (no value) or a header word (value and, for the two type words, a text).
struct Expected {
  std::string name;
  std::uint32_t offset;
  std::uint32_t size;
  // Left empty for a region; ExpectItems then demands that the item has no value kind, rather than
  // skipping the check.
  std::optional<std::uint32_t> value = std::nullopt;
  std::vector<std::string> descriptions = {};
};

// The eight words fill bytes 0 to 31, so whatever follows the header starts at 32. Offsets are the
// same in both byte orders, and values are the numbers before they were encoded.
std::vector<Expected> HeaderItems(const SunRasterFields& fields, const std::string& typeText,
                                  const std::string& mapTypeText) {
  return {{"RAS_MAGIC", 0, 4, fields.magic},
          {"Width", 4, 4, fields.width},
          {"Height", 8, 4, fields.height},
          {"Depth", 12, 4, fields.depth},
          {"Length", 16, 4, fields.length},
          {"Type", 20, 4, fields.type, {typeText}},
          {"Maptype", 24, 4, fields.mapType, {mapTypeText}},
          {"Maplength", 28, 4, fields.mapLength}};
}

// Takes the first list by value, so the caller's list stays as it was while the copy grows and is
// returned.
std::vector<Expected> Concat(std::vector<Expected> first, const std::vector<Expected>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Every Sun raster item sits at level 14; header words carry 4-byte integer values.
void ExpectItems(const std::vector<Item>& items, const std::vector<Expected>& expected) {
  // The indexing below relies on equal sizes. A failed ASSERT leaves just this function, so the
  // caller goes on with its next row.
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(items[i].name, expected[i].name);
    EXPECT_EQ(items[i].level, 14);
    EXPECT_EQ(items[i].offset, expected[i].offset);
    EXPECT_EQ(items[i].size, expected[i].size);
    if (expected[i].value) {
      EXPECT_EQ(items[i].valueKind, 0);
      EXPECT_EQ(items[i].value.size(), 4u);
      EXPECT_EQ(ValueNumber(items[i]), *expected[i].value);
    } else {
      EXPECT_FALSE(items[i].valueKind.has_value());
    }
    EXPECT_EQ(items[i].descriptions, expected[i].descriptions);
  }
}

class SunRasterFileTest : public ::testing::Test {
 protected:
  // A successful analysis; the items after the file name.
  std::vector<Item> AnalyzeItems(const Bytes& file) {
    // EXPECT is used instead of ASSERT because ASSERT cannot return from a function with a result.
    // A failed analysis yields an empty list, which then fails the size comparison in ExpectItems
    // too.
    const HostRun run = RunAnalysis(dir_.Write("image.ras", file));
    EXPECT_EQ(run.result, 1);
    if (!run.data) return {};
    auto items = ParseItems(*run.data);
    EXPECT_TRUE(items.has_value());
    // front() below needs at least one item.
    if (!items || items->empty()) return {};
    EXPECT_EQ(items->front().name, "image.ras");
    EXPECT_EQ(items->front().level, 0);
    // Item 0 is the file name at level 0, which belongs to no format; dropping it lets the
    // expected lists begin with RAS_MAGIC.
    return std::vector<Item>(items->begin() + 1, items->end());
  }

  TempDir dir_;
};

TEST_F(SunRasterFileTest, PalettedRasterGivesTheSameItemsInBothByteOrders) {
  // Maplength 768 splits into three planes of 256 bytes at 32, 288 and 544. The image follows at
  // 32 + 768 = 800 and holds 64 * 2 = 128 bytes at 8 bits per pixel, which ends the file at 928.
  const SunRasterFields fields = PalettedRasterFields();
  const auto expected =
      Concat(HeaderItems(fields, "RT_STANDARD", "RMT_EQUAL_RGB"), {{"Color Map R", 32, 256},
                                                                   {"Color Map G", 288, 256},
                                                                   {"Color Map B", 544, 256},
                                                                   {"Image Data", 800, 128}});
  for (RasterOrder order : BOTH_ORDERS) {
    SCOPED_TRACE(OrderName(order));
    ExpectItems(AnalyzeItems(BuildSunRaster(fields, order, PALETTED_RASTER_BODY_SIZE)), expected);
    const ReportSummary& summary = analyzerContext.summary;
    EXPECT_EQ(summary.fileType, FILE_TYPE_SUN_RASTER);
    EXPECT_EQ(summary.imageType, 1);
    // This is the Maplength word in bytes, not the number of colours, which would be 768 / 3 =
    // 256.
    EXPECT_EQ(summary.paletteEntries, 768);
    EXPECT_EQ(summary.pixelDepth, 8);
    EXPECT_EQ(summary.imageWidth, 64);
    EXPECT_EQ(summary.imageHeight, 2);
    EXPECT_EQ(summary.compression, COMPRESSION_NONE);
    EXPECT_EQ(summary.summaryValid, 1u);
  }
}

TEST_F(SunRasterFileTest, ByteOrderStaysSelectedUntilTheNextAnalysis) {
  // Four bytes that are no known format: the analysis answers 0, yet it still has to put the
  // readers back.
  const std::string text = dir_.Write("notes.txt", {'n', 'o', 't', 'e'});
  for (RasterOrder order : BOTH_ORDERS) {
    SCOPED_TRACE(OrderName(order));
    AnalyzeItems(BuildSunRaster(PalettedRasterFields(), order, PALETTED_RASTER_BODY_SIZE));
    // The readers are function pointers in a global, so comparing addresses shows which order is
    // selected after the analysis has returned.
    EXPECT_EQ(byteOrderReaders.ReadU32, order == RasterOrder::BIG ? &ReadU32BE : &ReadU32LE);
    EXPECT_EQ(byteOrderReaders.ReadU16, order == RasterOrder::BIG ? &ReadU16BE : &ReadU16LE);
    EXPECT_EQ(RunAnalysis(text).result, 0);
    // Little-endian is the state after an unrecognised file. Only the big-endian round can show
    // the reset, since the other one already had these readers.
    EXPECT_EQ(byteOrderReaders.ReadU32, &ReadU32LE);
    EXPECT_EQ(byteOrderReaders.ReadU16, &ReadU16LE);
  }
}

// No image data (Width 0), so what the colour map leaves becomes "Unkown Data".
TEST_F(SunRasterFileTest, ColourMapByMapType) {
  struct Row {
    const char* label;
    std::uint32_t mapType;
    std::uint32_t mapLength;
    std::size_t bodySize;
    const char* mapTypeText;
    std::vector<Expected> regions;
  };
  // An equal-RGB map is split only when its length divides by three: 6 gives planes of 2 bytes at
  // 32, 34 and 36, and the 4 bytes left of a 10-byte body start at 38. A length of 10 stays one
  // region, and a length of 0 records no map at all. Map types 0 and 3 leave Maplength unused, so
  // the whole body is unknown data.
  const Row rows[] = {
      {"EqualRgbInThreePlanes",
       1,
       6,
       10,
       "RMT_EQUAL_RGB",
       {{"Color Map R", 32, 2},
        {"Color Map G", 34, 2},
        {"Color Map B", 36, 2},
        {"Unkown Data", 38, 4}}},
      {"EqualRgbNotDividingByThree", 1, 10, 10, "RMT_EQUAL_RGB", {{"Color Map", 32, 10}}},
      {"EqualRgbEmpty", 1, 0, 5, "RMT_EQUAL_RGB", {{"Unkown Data", 32, 5}}},
      {"RawNeverSplit", 2, 9, 12, "RMT_RAW", {{"Color Map", 32, 9}, {"Unkown Data", 41, 3}}},
      {"NoneIgnoresMaplength", 0, 768, 768, "RMT_NONE", {{"Unkown Data", 32, 768}}},
      {"UnknownIgnoresMaplength", 3, 768, 20, "Unkown type", {{"Unkown Data", 32, 20}}},
  };
  for (const Row& row : rows) {
    SunRasterFields fields;
    fields.mapType = row.mapType;
    fields.mapLength = row.mapLength;
    const auto expected = Concat(HeaderItems(fields, "RT_STANDARD", row.mapTypeText), row.regions);
    for (RasterOrder order : BOTH_ORDERS) {
      SCOPED_TRACE(std::string(row.label) + " " + OrderName(order));
      ExpectItems(AnalyzeItems(BuildSunRaster(fields, order, row.bodySize)), expected);
    }
  }
}

// Without a colour map the image data starts at 32; bytes after it are "Unkown Data".
TEST_F(SunRasterFileTest, ImageDataSize) {
  struct Row {
    const char* label;
    std::uint32_t depth, width, height, length;
    std::size_t bodySize;
    std::uint32_t imageSize;  // 0: no "Image Data" item
  };
  // A positive Length is taken as it is: 128 of 130 bytes, leaving 2. Otherwise the size is
  // computed from rows padded to an even number of bytes: 10 one-bit pixels need 2 bytes, times 3
  // rows is 6; 3 bytes become 4, times 5 rows is 20. Length 0x80000000 is negative as a signed
  // number and so counts as not given.
  const Row rows[] = {
      {"LengthGiven", 8, 64, 2, 128, 130, 128},
      {"OneBitRowsRoundedToBytes", 1, 10, 3, 0, 6, 6},
      {"OddRowPaddedTo16Bits", 8, 3, 5, 0, 20, 20},
      {"OddThreeByteRowPadded", 24, 1, 1, 0, 4, 4},
      {"NegativeLengthComputed", 8, 2, 2, 0x80000000, 4, 4},
      {"WidthZero", 8, 0, 7, 0, 9, 0},
      {"HeightZero", 8, 7, 0, 0, 3, 0},
  };
  for (const Row& row : rows) {
    SunRasterFields fields;
    fields.depth = row.depth;
    fields.width = row.width;
    fields.height = row.height;
    fields.length = row.length;
    std::vector<Expected> regions;
    if (row.imageSize > 0) regions.push_back({"Image Data", 32, row.imageSize});
    // Unsigned subtraction, so a row's imageSize must not exceed its bodySize, or the difference
    // wraps to a huge region.
    const auto unknown = static_cast<std::uint32_t>(row.bodySize) - row.imageSize;
    if (unknown > 0) regions.push_back({"Unkown Data", 32 + row.imageSize, unknown});
    const auto expected = Concat(HeaderItems(fields, "RT_STANDARD", "RMT_NONE"), regions);
    for (RasterOrder order : BOTH_ORDERS) {
      SCOPED_TRACE(std::string(row.label) + " " + OrderName(order));
      ExpectItems(AnalyzeItems(BuildSunRaster(fields, order, row.bodySize)), expected);
    }
  }
}

// Files of 32 bytes without colour map or pixels, so that only the summary differs.
TEST_F(SunRasterFileTest, SummaryMapping) {
  struct Row {
    const char* label;
    std::uint32_t type, depth, mapLength;
    const char* typeText;
    std::int32_t imageType, compression;
    std::uint32_t summaryValid;
  };
  // A positive Maplength gives image type 1 even at one bit per pixel; without a map, depth
  // decides between 20, 2 and 3. Run-length type 2 adds 8 to each: 9, 10, 11 and 28. The summary
  // is invalid for 28 and for types above 3. The words are compared as signed numbers, so type
  // 0xFFFFFFFF is -1 and stays valid.
  const Row rows[] = {
      {"Mapped", 1, 8, 768, "RT_STANDARD", 1, 0, 1},
      {"Grey", 0, 8, 0, "RT_OLD", 3, 0, 1},
      {"TrueColour", 3, 24, 0, "RT_FORMAT_RGB", 2, 0, 1},
      {"OneBitWithoutMap", 1, 1, 0, "RT_STANDARD", 20, 0, 1},
      {"OneBitWithMap", 1, 1, 6, "RT_STANDARD", 1, 0, 1},
      {"RleMapped", 2, 8, 768, "RT_BYTE_ENCODED(RLE)", 9, 1, 1},
      {"RleTrueColour", 2, 24, 0, "RT_BYTE_ENCODED(RLE)", 10, 1, 1},
      {"RleGrey", 2, 8, 0, "RT_BYTE_ENCODED(RLE)", 11, 1, 1},
      {"RleOneBitWithoutMap", 2, 1, 0, "RT_BYTE_ENCODED(RLE)", 28, 1, 0},
      {"Tiff", 4, 8, 0, "RT_FORMAT_TIFF", 3, 0, 0},
      {"Iff", 5, 8, 0, "RT_FORMAT_IFF", 3, 0, 0},
      {"Experimental", 0xFFFF, 8, 0, "RT_EXPERIMENTAL", 3, 0, 0},
      {"UnknownType", 6, 8, 0, "Unkown type", 3, 0, 0},
      {"NegativeTypeIsNotAboveThree", 0xFFFFFFFF, 8, 0, "Unkown type", 3, 0, 1},
      {"NegativeDepthIsNotTrueColour", 1, 0xFFFFFFFF, 0, "RT_STANDARD", 3, 0, 1},
      {"NegativeMaplengthIsNoMap", 1, 8, 0x80000000, "RT_STANDARD", 3, 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    SunRasterFields fields;
    fields.type = row.type;
    fields.depth = row.depth;
    fields.mapLength = row.mapLength;
    // With Width 0 there are still no pixels to record, while a height other than 0 shows that the
    // word reaches the summary.
    fields.height = 7;
    // The body is empty even where Maplength is 768. That succeeds because the map type is
    // RMT_NONE, which records no map, although the summary still counts the length.
    ExpectItems(AnalyzeItems(BuildSunRaster(fields, RasterOrder::BIG, 0)),
                HeaderItems(fields, row.typeText, "RMT_NONE"));
    const ReportSummary& summary = analyzerContext.summary;
    EXPECT_EQ(summary.fileType, FILE_TYPE_SUN_RASTER);
    EXPECT_EQ(summary.imageType, row.imageType);
    EXPECT_EQ(summary.compression, row.compression);
    EXPECT_EQ(summary.summaryValid, row.summaryValid);
    // The summary holds signed numbers, so a depth of 0xFFFFFFFF is expected back as -1.
    EXPECT_EQ(summary.pixelDepth, static_cast<std::int32_t>(row.depth));
    EXPECT_EQ(summary.paletteEntries, static_cast<std::int32_t>(row.mapLength));
    EXPECT_EQ(summary.imageWidth, 0);
    EXPECT_EQ(summary.imageHeight, 7);
  }
}

// The analyser called directly on an open file with a stream of its own, so that the items
// written before a failure can be read back and the file size can be given independently of
// the file.
class SunRasterFailureTest : public ::testing::Test {
 protected:
  struct Outcome {
    // Neither success (1) nor failure (0), so an outcome that was never filled in matches no
    // expectation.
    int result = -1;
    LastError error;
    std::vector<std::string> names;
  };

  Outcome Analyze(const Bytes& bytes, RasterOrder order, std::uint32_t fileSize) {
    Outcome outcome;
    InputFile file;
    EXPECT_TRUE(file.Open(dir_.Write("image.ras", bytes).c_str()));
    SFStream stream;
    // The global context borrows a local stream. The pointer has to be cleared before this
    // function returns, or it would outlive the stream.
    analyzerContext.stream = &stream;
    const Status status =
        AnalyzeSunRaster(analyzerContext, file, fileSize,
                         order == RasterOrder::BIG ? ByteOrder::BIG : ByteOrder::LITTLE);
    outcome.result = status.ok() ? 1 : 0;
    outcome.error = ErrorOf(status);
    analyzerContext.stream = nullptr;

    Bytes block(stream.GetSize());
    (void)stream.SetDirection(SF_DIR_READ);  // the stream is known to hold its chunk
    EXPECT_EQ(stream.Read(static_cast<int>(block.size()), block.data()),
              static_cast<int>(block.size()));
    // STEP, because the stream holds just what the analyser wrote, without the file name record
    // that a whole block starts with. An analysis that fails before its first item leaves an empty
    // block, which must parse as well.
    const auto items = ParseItems(block, record_format::BlockPart::STEP);
    EXPECT_TRUE(items.has_value());
    if (items) {
      for (const Item& item : *items) outcome.names.push_back(item.name);
    }
    return outcome;
  }

  TempDir dir_;
};

// Read errors and refused seeks are in step_faults_test.cpp.
TEST_F(SunRasterFailureTest, EveryBrokenRuleFailsAsAWrongFormatAndStopsAtOnce) {
  const std::vector<std::string> header = {"RAS_MAGIC", "Width", "Height",  "Depth",
                                           "Length",    "Type",  "Maptype", "Maplength"};
  // Takes the additional names by value and puts the header names in front, in the order in which
  // they are recorded.
  const auto headerThen = [&](std::vector<std::string> more) {
    more.insert(more.begin(), header.begin(), header.end());
    return more;
  };
  const std::vector<std::string> planes = {"Color Map R", "Color Map G", "Color Map B"};

  const SunRasterFields paletted = PalettedRasterFields();
  SunRasterFields mapTooLong = paletted;
  // The 800-byte file used with this has 768 bytes after the header, one fewer than the map
  // claims.
  mapTooLong.mapLength = 769;
  SunRasterFields rawTooLong = paletted;
  rawTooLong.mapType = 2;
  // One more than the 928 - 32 = 896 bytes that follow the header.
  rawTooLong.mapLength = 897;
  SunRasterFields imageTooLong = paletted;
  // After the 768-byte map 128 bytes remain, so the planes are recorded before the image is
  // refused.
  imageTooLong.length = 129;
  SunRasterFields computedTooLong = paletted;
  // Length 0 makes the analyser compute the size: 64 * 3 = 192 bytes, where 128 remain.
  computedTooLong.length = 0;
  computedTooLong.height = 3;
  // Rows of 2^33 bytes, 2^31 rows: 2^64 bytes, which 64-bit arithmetic would wrap to 0.
  SunRasterFields wrapsToZero;
  wrapsToZero.depth = 32;
  wrapsToZero.width = 0x80000000;
  wrapsToZero.height = 0x80000000;
  SunRasterFields allOnes;
  allOnes.depth = allOnes.width = allOnes.height = 0xFFFFFFFF;

  struct Row {
    const char* label;
    SunRasterFields fields;
    std::size_t bytesOnDisk;  // header and body, cut to this length
    std::uint32_t fileSize;   // as the driver measured it
    std::vector<std::string> names;
  };
  // Sizes sit at the limit where possible: 31 is one byte short of a header, and 22 cuts the Type
  // word at 20 to 23. The 48-byte files leave 16 bytes after the header, so an image size wrapped
  // to 0 would fit there and the analysis would wrongly succeed.
  const Row rows[] = {
      {"ShorterThanHeader", paletted, 31, 31, {}},
      // The driver measured 32 bytes, but the file ends inside the Type word.
      {"HeaderWordCut", paletted, 22, 32, {"RAS_MAGIC", "Width", "Height", "Depth", "Length"}},
      {"EqualRgbMapTooLong", mapTooLong, 800, 800, header},
      {"RawMapTooLong", rawTooLong, 928, 928, header},
      {"GivenImageTooLong", imageTooLong, 928, 928, headerThen(planes)},
      {"ComputedImageTooLong", computedTooLong, 928, 928, headerThen(planes)},
      {"ImageSizePast64Bits", wrapsToZero, 48, 48, header},
      {"ImageSizeOfAllOnes", allOnes, 48, 48, header},
  };
  for (const Row& row : rows) {
    for (RasterOrder order : BOTH_ORDERS) {
      SCOPED_TRACE(std::string(row.label) + " " + OrderName(order));
      // The body alone is asked to be as long as the whole file, so the resize below cuts bytes
      // off and does not append any.
      Bytes file = BuildSunRaster(row.fields, order, row.bytesOnDisk);
      file.resize(row.bytesOnDisk);
      const Outcome outcome = Analyze(file, order, row.fileSize);
      EXPECT_EQ(outcome.result, 0);
      EXPECT_EQ(outcome.error.table, MessageTable::PLUGIN);
      EXPECT_EQ(outcome.error.code, PLUGIN_ERR_FORMAT);
      // The exact list shows both that earlier items were kept and that nothing was recorded after
      // the broken rule.
      EXPECT_EQ(outcome.names, row.names);
    }
  }
}

// Real Sun raster files: each is recorded region after region without gap or overlap, except
// the run-length files whose Length word gives the decoded size, larger than the file holds.
TEST(SunRasterCorpus, RealFilesAreCoveredOrRefused) {
  const std::filesystem::path corpus = ZDA_CORPUS_DIR;
  if (!std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  // Matched by file name alone, whatever directory of the corpus the file is in.
  const std::set<std::string> refused = {"rle_1bit.ras", "rle_24bit.ras", "rle_pal8bit.ras",
                                         "sunraster.im1"};
  int seen = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    char magic[4] = {};
    // The same magic word in big-endian and little-endian byte order. Files shorter than four
    // bytes fail the read and are skipped like other formats.
    if (!in.read(magic, 4) || (std::memcmp(magic, "\x59\xA6\x6A\x95", 4) != 0 &&
                               std::memcmp(magic, "\x95\x6A\xA6\x59", 4) != 0)) {
      continue;
    }
    ++seen;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const HostRun run = RunAnalysis(entry.path().string());
    if (refused.count(name) != 0) {
      EXPECT_EQ(run.result, 0);
      EXPECT_EQ(run.error.code, PLUGIN_ERR_FORMAT);
      continue;
    }
    // Unlike the EXPECT lines, this ends the test at the first refused file, since there is no
    // block to parse.
    ASSERT_EQ(run.result, 1);
    const auto items = ParseItems(*run.data);
    ASSERT_TRUE(items.has_value());
    // The offset at which the next item must start. Counting begins at item 1, as item 0 is the
    // file name, and each size moves it on: eight header words bring it to 32.
    std::uint64_t next = 0;
    for (std::size_t i = 1; i < items->size(); ++i) {
      EXPECT_EQ((*items)[i].offset, next) << (*items)[i].name;
      next += (*items)[i].size.value_or(0);
    }
    // Reaching the exact file size rules out unrecorded bytes at the end, which the offset checks
    // in the loop cannot notice.
    EXPECT_EQ(next, entry.file_size());
  }
  // Keeps a corpus directory without any Sun raster file from passing as a success.
  EXPECT_GT(seen, 0);
}

}  // namespace
}  // namespace zda::test
