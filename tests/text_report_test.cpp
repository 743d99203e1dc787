/*
 * Checks the text report built from an analysis summary, comparing it line by line and, for its
 * ending and its behaviour on failed allocations, as a whole block. Tests reach it by two routes:
 * BuildReport puts a hand-made summary into the global analyzerContext and calls BuildTextReport
 * directly, while the Sun raster tests write a file and run the whole analysis on it. Both end in
 * ReportText and Lines, which turn the block into lines that keep their CR LF. The context and the
 * allocation seam are shared state, so helpers and tests set what they depend on before each
 * build.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "analysis/text_report.h"
#include "error/last_error.h"
#include "platform/allocation.h"
#include "platform/fault_seam.h"
#include "support/analysis_run.h"
#include "support/sun_raster_builder.h"

namespace zda::test {
namespace {

const std::string RULE = "----------------------------------------\r\n";
const std::string TITLE = "   ZDA_IMG.zda file report\r\n";
const std::string TGA_TYPE = "File type       : Truevision targa format file\r\n";
const std::string SUN_TYPE = "File type       : Sun raster format file\r\n";
// The space before the CR LF belongs to the expected text, as it does in the image size line.
const std::string UNCOMPRESSED = "Compress type   : Uncompressed \r\n";
const std::string TIMES = "\x81\x7E";  // the multiplication sign in code page 932

// The lines of a text, each with its CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // A last piece without CR LF is kept as it stands, so a missing line end shows up in a
    // comparison: "a\r\nb" gives "a\r\n" and then "b". Empty text gives no lines.
    const std::size_t next = end == std::string::npos ? text.size() : end + 2;
    lines.push_back(text.substr(start, next - start));
    start = next;
  }
  return lines;
}

// The 512 x 512 24-bit uncompressed true-colour TGA: 18-byte header and the pixels.
ReportSummary PhotoSummary() {
  // The braces give the fields not set below, such as paletteEntries, a defined value.
  ReportSummary summary{};
  summary.fileType = FILE_TYPE_TGA;
  summary.imageType = 2;
  summary.pixelDepth = 24;
  summary.imageWidth = 512;
  summary.imageHeight = 512;
  summary.compression = COMPRESSION_NONE;
  summary.summaryValid = 1;
  return summary;
}

// BuildTextReport on a summary of our own, as an analyser would have left it; the whole block.
std::optional<Bytes> BuildReport(const ReportSummary& summary, std::uint32_t fileSize,
                                 const char* fileName = "photo.tga") {
  // Both fields are overwritten on every call because the context is global and still holds what
  // the previous build or analysis left.
  analyzerContext.fileSize = fileSize;
  analyzerContext.summary = summary;
  // Starts as null so that a call which stores no handle is seen as no report instead of a stray
  // value.
  HLOCAL report = nullptr;
  (void)BuildTextReport(analyzerContext, &report, fileName);
  // The allocation test counts live allocations after this function has returned, so the host
  // block must not outlive the call.
  return TakeHostBlock(report);
}

std::vector<std::string> ReportLines(const ReportSummary& summary, std::uint32_t fileSize = 100) {
  const auto block = BuildReport(summary, fileSize);
  // ASSERT_TRUE would need a void function. A missing report is recorded as a failure here, and
  // the empty list lets callers stop at their own size check.
  EXPECT_TRUE(block.has_value());
  return block ? Lines(ReportText(*block)) : std::vector<std::string>{};
}

TEST(TextReport, TgaPhotoGivesTenLinesInABlockEndingInZero) {
  const std::vector<std::string> expected = {
      RULE,
      TITLE,
      RULE,
      "File name       : photo.tga\r\n",
      "File size       : 786450 bytes\r\n",
      TGA_TYPE,
      "Image type      : Uncompressed RGB image\r\n",
      "Image depth     : 24 bits\r\n",
      "Image size      : 512(H) " + TIMES + " 512(V) \r\n",
      UNCOMPRESSED,
  };
  // The size agrees with the summary: 18 header bytes + 512 * 512 * 3 = 786450.
  const auto block = BuildReport(PhotoSummary(), 786450);
  ASSERT_TRUE(block.has_value());
  const std::string text = ReportText(*block);
  EXPECT_EQ(Lines(text), expected);
  // The text leaves out the ending zero, so the block is exactly one byte longer.
  EXPECT_EQ(block->size(), text.size() + 1);
  EXPECT_EQ(block->back(), 0);
}

TEST(TextReport, ImageTypeLineAndPaletteLine) {
  struct Row {
    std::int32_t imageType;
    const char* line;
    bool palette;
  };
  const Row rows[] = {
      {1, "Image type      : Uncompressed paletted-image\r\n", true},
      {2, "Image type      : Uncompressed RGB image\r\n", false},
      {3, "Image type      : Uncompressed grayscale image\r\n", false},
      {9, "Image type      : Compressed paletted-image\r\n", true},
      {10, "Image type      : Compressed RGB image\r\n", false},
      {11, "Image type      : Compressed grayscale image\r\n", false},
      {4, "Image type      : Unkown type image\r\n", false},
      {20, "Image type      : Unkown type image\r\n", false},
      {28, "Image type      : Unkown type image\r\n", false},
      {-1, "Image type      : Unkown type image\r\n", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.imageType);
    ReportSummary summary = PhotoSummary();
    summary.imageType = row.imageType;
    // Set for every row, so the rows without a palette line show that the image type decides on
    // that line, not the entry count.
    summary.paletteEntries = 256;
    const auto lines = ReportLines(summary);
    ASSERT_EQ(lines.size(), row.palette ? 11u : 10u);
    EXPECT_EQ(lines[6], row.line);
    if (row.palette) {
      EXPECT_EQ(lines[7], "Palette entrys  : 256\r\n");
    }
    // The palette line pushes the depth line from index 7 to 8.
    EXPECT_EQ(lines[row.palette ? 8 : 7], "Image depth     : 24 bits\r\n");
  }
}

TEST(TextReport, NoImageEndsTheReport) {
  ReportSummary summary = PhotoSummary();
  // The depth, size and compression in the summary stay filled in, yet only the three title lines
  // and four more may appear.
  summary.imageType = 0;
  const auto lines = ReportLines(summary);
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], "Image type      : No image\r\n");
}

TEST(TextReport, CompressionLine) {
  struct Row {
    std::int32_t compression;
    const char* line;
  };
  const Row rows[] = {{0, "Compress type   : Uncompressed \r\n"},
                      {1, "Compress type   : RLE compressed \r\n"},
                      {10, "Compress type   : Unkown compressed \r\n"},
                      {-1, "Compress type   : Unkown compressed \r\n"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.compression);
    ReportSummary summary = PhotoSummary();
    summary.compression = row.compression;
    // The compression line closes the report, so its index need not be known.
    EXPECT_EQ(ReportLines(summary).back(), row.line);
  }
}

// The file size is unsigned, the summary's numbers signed.
TEST(TextReport, NumbersKeepTheirSign) {
  ReportSummary summary = PhotoSummary();
  // A paletted type is needed to get the palette line, which makes 11 lines.
  summary.imageType = 9;
  // Written as a subtraction because 2147483648 does not fit a 32-bit int, so the minimum has no
  // direct literal of that type.
  summary.paletteEntries = -2147483647 - 1;
  summary.pixelDepth = -1;
  summary.imageWidth = -2;
  summary.imageHeight = 2147483647;
  // The largest unsigned 32-bit value; printed as signed it would read -1.
  const auto lines = ReportLines(summary, 4294967295u);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[4], "File size       : 4294967295 bytes\r\n");
  EXPECT_EQ(lines[7], "Palette entrys  : -2147483648\r\n");
  EXPECT_EQ(lines[8], "Image depth     : -1 bits\r\n");
  EXPECT_EQ(lines[9], "Image size      : -2(H) " + TIMES + " 2147483647(V) \r\n");
}

TEST(TextReport, NoReportWithoutAValidSummaryOfAKnownFormat) {
  struct Row {
    const char* label;
    std::uint32_t summaryValid;
    std::int32_t fileType;
    const char* fileName;
  };
  // Each row breaks a single condition and keeps the others good, so the missing report can be put
  // down to that one.
  const Row rows[] = {{"SummaryNotValid", 0, FILE_TYPE_TGA, "photo.tga"},
                      {"OtherFileType", 1, 2, "photo.tga"},
                      {"NegativeFileType", 1, -1, "photo.tga"},
                      {"NoFileName", 1, FILE_TYPE_SUN_RASTER, nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ReportSummary summary = PhotoSummary();
    summary.summaryValid = row.summaryValid;
    summary.fileType = row.fileType;
    EXPECT_FALSE(BuildReport(summary, 100, row.fileName).has_value());
  }
  // A missing handle place is not written through.
  analyzerContext.summary = PhotoSummary();
  // The summary is valid again here, so the null handle place is the only thing out of order, and
  // the call still answers SF_OK.
  EXPECT_EQ(BuildTextReport(analyzerContext, nullptr, "photo.tga"), SF_OK);
}

// Whichever allocation fails, the report is either absent or whole, and nothing leaks.
TEST(TextReport, AllocationFailuresLeaveNoReportAndNoLeak) {
  // Zero means that no allocation fails. This undisturbed build supplies both the reference bytes
  // and the number of allocations to try.
  platform::seam::FailAllocationAt(0);
  const auto whole = BuildReport(PhotoSummary(), 786450);
  ASSERT_TRUE(whole.has_value());
  const long long allocations = platform::seam::Counters().allocationAttempts;
  // Allocations are numbered from 1, so the loop makes each one of the reference build fail once.
  for (long long failAt = 1; failAt <= allocations; ++failAt) {
    SCOPED_TRACE(failAt);
    const long long live = platform::seam::Counters().liveAllocations;
    platform::seam::FailAllocationAt(failAt);
    const auto report = BuildReport(PhotoSummary(), 786450);
    // Switched off before the checks so that a failure still pending cannot hit a later
    // allocation.
    platform::seam::FailAllocationAt(0);
    // A build may get past a failed allocation, but then its report must equal the reference byte
    // for byte.
    if (report) {
      EXPECT_EQ(*report, *whole);
    }
    EXPECT_EQ(platform::seam::Counters().liveAllocations, live);
    // The block is the last allocation; when it fails the handle holds the null result.
    if (failAt == allocations) {
      EXPECT_FALSE(report.has_value());
    }
  }
}

class SunRasterReportTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(SunRasterReportTest, AnalysisHandsOverTheReport) {
  SunRasterFields oneBit;  // 10 x 3, one bit per pixel, no colour map: rows of 2 bytes
  oneBit.width = 10;
  oneBit.height = 3;
  oneBit.depth = 1;
  SunRasterFields rle = PalettedRasterFields();
  rle.type = 2;
  SunRasterFields tiff = PalettedRasterFields();
  tiff.type = 4;
  SunRasterFields rleOneBit = oneBit;
  rleOneBit.type = 2;

  struct Row {
    const char* label;
    SunRasterFields fields;
    std::size_t bodySize;
    // Only the lines that differ between rows; the six before them are put together in the loop.
    std::vector<std::string> linesFromImageType;  // empty: no report
  };
  // The one-bit rows have a body of 6 bytes: 10 pixels take 2 bytes per row, times 3 rows.
  const Row rows[] = {
      {"Paletted",
       PalettedRasterFields(),
       PALETTED_RASTER_BODY_SIZE,
       {"Image type      : Uncompressed paletted-image\r\n", "Palette entrys  : 768\r\n",
        "Image depth     : 8 bits\r\n", "Image size      : 64(H) " + TIMES + " 2(V) \r\n",
        UNCOMPRESSED}},
      {"RlePaletted",
       rle,
       PALETTED_RASTER_BODY_SIZE,
       {"Image type      : Compressed paletted-image\r\n", "Palette entrys  : 768\r\n",
        "Image depth     : 8 bits\r\n", "Image size      : 64(H) " + TIMES + " 2(V) \r\n",
        "Compress type   : RLE compressed \r\n"}},
      {"OneBitWithoutMap",
       oneBit,
       6,
       {"Image type      : Unkown type image\r\n", "Image depth     : 1 bits\r\n",
        "Image size      : 10(H) " + TIMES + " 3(V) \r\n", UNCOMPRESSED}},
      {"RleOneBitWithoutMap", rleOneBit, 6, {}},
      {"Tiff", tiff, PALETTED_RASTER_BODY_SIZE, {}},
  };
  for (const Row& row : rows) {
    // The expected text does not depend on the byte order, so both orders are held to the same
    // lines.
    for (RasterOrder order : {RasterOrder::BIG, RasterOrder::LITTLE}) {
      SCOPED_TRACE(std::string(row.label) + (order == RasterOrder::BIG ? " big" : " little"));
      const Bytes file = BuildSunRaster(row.fields, order, row.bodySize);
      const HostRun run = RunAnalysis(dir_.Write("image.ras", file));
      // Checked before the report because the rows without one must also succeed, with error code
      // 0: a missing report is not a failed analysis.
      ASSERT_EQ(run.result, 1);
      EXPECT_EQ(run.error.table, MessageTable::STREAM);
      EXPECT_EQ(run.error.code, 0);
      if (row.linesFromImageType.empty()) {
        EXPECT_FALSE(run.report.has_value());
        continue;
      }
      ASSERT_TRUE(run.report.has_value());
      // The size comes from the built file, since the rows differ in length.
      std::vector<std::string> expected = {
          RULE,
          TITLE,
          RULE,
          "File name       : image.ras\r\n",
          "File size       : " + std::to_string(file.size()) + " bytes\r\n",
          SUN_TYPE};
      expected.insert(expected.end(), row.linesFromImageType.begin(), row.linesFromImageType.end());
      EXPECT_EQ(Lines(ReportText(*run.report)), expected);
      EXPECT_EQ(run.report->back(), 0);
    }
  }
}

// A sparse file of 3 000 000 000 bytes: a Sun raster header and then "Unkown Data".
TEST_F(SunRasterReportTest, FileOverTwoGibibytesShowsItsSizeUnsigned) {
  // Only the start of the file is written here; resizing then extends it without writing the
  // bytes.
  const std::string path = dir_.Write("large.ras", BuildSunRaster({}, RasterOrder::BIG, 0));
  std::error_code error;
  // The overload with an error code does not throw, so a file system that refuses the size leads
  // to a skipped test, not a failed one.
  std::filesystem::resize_file(path, 3000000000u, error);
  if (error) GTEST_SKIP() << "no sparse file: " << error.message();
  const HostRun run = RunAnalysis(path);
  ASSERT_EQ(run.result, 1);
  ASSERT_TRUE(run.report.has_value());
  const auto lines = Lines(ReportText(*run.report));
  ASSERT_GE(lines.size(), 5u);
  // 3000000000 is above 2147483647; read as a signed 32-bit number it would print as -1294967296.
  EXPECT_EQ(lines[4], "File size       : 3000000000 bytes\r\n");
}

}  // namespace
}  // namespace zda::test
