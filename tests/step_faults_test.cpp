// A read error or a refused seek met inside one step of an analyser. Each row runs one step on
// its own, on a file made for it, with one fault planted at the system-call seam as the step
// begins, and names what the step must end with: the code the host would read, the reason's kind,
// the part it names and its offset, and the last item written before the step stopped. Every row
// first runs its step without the fault, which must succeed, so that the fault alone makes the
// failure. Faults swept across whole analyses are in fault_sweep_test.cpp.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/analyzer_context.h"
#include "error/failure.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "stream/readers.h"
#include "sunraster/sun_raster_format.h"
#include "support/analysis_run.h"
#include "support/sun_raster_builder.h"
#include "support/tga_builder.h"
#include "support/tga_step_header.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda::test {
namespace {

// A step run from where the row starts it; the header is what the image-part steps are given.
using Step = Status (*)(StepHarness& harness, const TgaHeader& header);

struct StepFaultRow {
  const char* label;
  Bytes file;
  TgaHeaderFields header = {};  // the file's header, for the steps of the image part
  std::int64_t start = 0;       // where the step begins; getting there is no part of the step
  Step step = nullptr;
  // The fault: the read that covers this file offset fails, or the seek with this number
  // (counted from the step's first) is refused.
  std::int64_t readErrorAt = -1;
  long long refusedSeek = 0;
  // What the step ends with.
  std::int32_t code = PLUGIN_OK;  // in the plug-in's table
  ReasonId reason = ReasonId::NONE;
  const char* part = nullptr;      // the field the reason names, else its structure
  std::uint64_t offset = 0;        // where the field starts, or where the seek was to go
  const char* lastItem = nullptr;  // null: nothing written
};

// Test parameters print as their labels.
void PrintTo(const StepFaultRow& row, std::ostream* out) {
  *out << row.label;
}

Status AsStatus(const Result<std::uint32_t>& result) {
  return result.ok() ? Status{} : Status{result.failure()};
}

// ---- The steps, each from a file position and with the counts the sequence gives it ----

Status TgaSequence(StepHarness& harness, const TgaHeader&) {
  return AnalyzeTga(harness.context(), harness.file(), 1, harness.context().fileSize);
}

Status HeaderStep(StepHarness& harness, const TgaHeader&) {
  std::uint32_t remaining = harness.context().fileSize;
  TgaHeader read{};
  return AsStatus(ReadTgaHeader(harness.context(), harness.file(), 1, remaining, read));
}

// ReadImageId, SkipColorMap, MeasureImageData or ScanRlePackets, right after the header.
template <auto imagePartStep>
Status ImagePartStep(StepHarness& harness, const TgaHeader& header) {
  std::uint32_t remaining = harness.context().fileSize - TGA_HEADER_BYTES;
  return AsStatus(imagePartStep(harness.context(), harness.file(), remaining, header));
}

Status FooterStep(StepHarness& harness, const TgaHeader&) {
  TgaFooterInfo info{};
  info.imageDataEnd = SMALL_IMAGE_END;
  return ReadTgaFooter(harness.context(), harness.file(), 1, info);
}

// The footer's positions as the footer step would have found them: the area right after a
// SmallGreyImage, the footer at the end of the file.
TgaFooterInfo AreaInfo(StepHarness& harness) {
  TgaFooterInfo info{};
  info.imageDataEnd = SMALL_IMAGE_END;
  info.footerOffset = harness.context().fileSize - TGA_FOOTER_BYTES;
  return info;
}

Status DeveloperAreaStep(StepHarness& harness, const TgaHeader&) {
  TgaFooterInfo info = AreaInfo(harness);
  info.developerDirectoryOffset = SMALL_IMAGE_END;
  return ReadDeveloperArea(harness.context(), harness.file(), 1, info);
}

Status ExtensionAreaStep(StepHarness& harness, const TgaHeader&) {
  TgaFooterInfo info = AreaInfo(harness);
  info.extensionAreaOffset = SMALL_IMAGE_END;
  return ReadExtensionArea(harness.context(), harness.file(), 1, info);
}

template <ByteOrder order>
Status SunRasterStep(StepHarness& harness, const TgaHeader&) {
  return AnalyzeSunRaster(harness.context(), harness.file(), harness.context().fileSize, order);
}

// ---- The files ----

Bytes WithBody(const TgaHeaderFields& header, const Bytes& body) {
  TgaBuilder tga(header);
  tga.Append(body);
  return tga.bytes();
}

TgaHeaderFields IdHeader() {
  TgaHeaderFields header = TrueColorHeader(0, 0);
  header.idLength = 10;
  return header;
}

TgaHeaderFields ColorMapHeader() {
  TgaHeaderFields header = TrueColorHeader(0, 0);
  header.colorMapType = 1;
  header.colorMapLength = 4;
  header.colorMapEntrySize = 8;
  return header;
}

// Two run packets of four 24-bit pixels: headers at 18 and 22, data at 19 and 23.
Bytes TwoRunPackets() {
  Bytes packets;
  PutRunPacket(packets, 4, {1, 2, 3});
  PutRunPacket(packets, 4, {1, 2, 3});
  return packets;
}

// Four bytes between the image data and the footer, so that the footer (at 24) and the end of
// the image data (at 20) are two places.
Bytes FooterFile(const std::string& signature) {
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFill(4);
  tga.AppendFooter(0, 0, signature);
  return tga.bytes();
}

// The directory at 20: its count, then entries at 22 and 32 (tag, offset at +2, size at +6).
Bytes DeveloperFile() {
  TgaBuilder tga = SmallGreyImage();
  const std::uint32_t directory = tga.AppendDeveloperDirectory({{1, 18, 2}, {2, 18, 2}});
  tga.AppendFooter(0, directory);
  return tga.bytes();
}

// The area at 20 and nothing after it but the footer.
Bytes ExtensionFile() {
  TgaBuilder tga = SmallGreyImage();
  tga.AppendFooter(tga.AppendExtensionArea({}), 0);
  return tga.bytes();
}

// The area at 20 and its three tables after it (scan line table at 515, postage stamp at 525,
// colour correction table at 535), five unclaimed bytes and the footer at 2588.
Bytes ExtensionTablesFile() {
  TgaBuilder tga = SmallGreyImage();
  TgaExtensionFields area;
  const std::uint32_t areaEnd = SMALL_IMAGE_END + TGA_EXTENSION_AREA_BYTES;
  area.scanLineOffset = areaEnd;
  area.postageStampOffset = areaEnd + 10;
  area.colorCorrectionOffset = areaEnd + 20;
  const std::uint32_t at = tga.AppendExtensionArea(area);
  tga.AppendFill(20 + 2048 + 5);
  tga.AppendFooter(at, 0);
  return tga.bytes();
}

// A paletted raster: header words at 0 to 31, colour map planes at 32, 288 and 544, image data
// at 800 to 928.
Bytes PalettedRaster(RasterOrder order) {
  return BuildSunRaster(PalettedRasterFields(), order, PALETTED_RASTER_BODY_SIZE);
}

// No colour map, no image: five bytes of "Unkown Data" after the header.
Bytes TrailingRaster(RasterOrder order) {
  return BuildSunRaster(SunRasterFields{}, order, 5);
}

constexpr std::int32_t READ_ERROR = PLUGIN_ERR_STREAM;
constexpr std::int32_t SEEK_REFUSED = PLUGIN_ERR_FILE_READ;
constexpr ReasonId READ_FAILED = ReasonId::READ_FAILED;
constexpr ReasonId SEEK_FAILED = ReasonId::SEEK_FAILED;

std::vector<StepFaultRow> TgaRows() {
  const TgaHeaderFields raw = TrueColorHeader(2, 2);
  const TgaHeaderFields rle = RleTrueColorHeader(4, 2, 24);
  const Bytes footer = FooterFile(TgaSignature());
  const Bytes noFooter = FooterFile("NOT A FOOTER");
  const Bytes developer = DeveloperFile();
  const Bytes extension = ExtensionFile();
  const Bytes tables = ExtensionTablesFile();
  Bytes trailing = WithBody(TrueColorHeader(4, 2), UncompressedPixels(TrueColorHeader(4, 2)));
  PutFill(trailing, 10);  // too short for a footer: the footer step does not seek

  constexpr std::int64_t AT = SMALL_IMAGE_END;  // where the areas start
  const auto developerRead = [&](const char* label, std::int64_t at, const char* field,
                                 std::uint64_t fieldAt, const char* last) {
    return StepFaultRow{.label = label,
                        .file = developer,
                        .step = DeveloperAreaStep,
                        .readErrorAt = AT + at,
                        .code = READ_ERROR,
                        .reason = READ_FAILED,
                        .part = field,
                        .offset = AT + fieldAt,
                        .lastItem = last};
  };
  const auto extensionRead = [&](const char* label, std::int64_t at, const char* field,
                                 std::uint64_t fieldAt, const char* last) {
    return StepFaultRow{.label = label,
                        .file = extension,
                        .step = ExtensionAreaStep,
                        .readErrorAt = AT + at,
                        .code = READ_ERROR,
                        .reason = READ_FAILED,
                        .part = field,
                        .offset = AT + fieldAt,
                        .lastItem = last};
  };
  const auto extensionSeek = [&](const char* label, long long seek, const char* part,
                                 std::uint64_t to, const char* last) {
    return StepFaultRow{.label = label,
                        .file = tables,
                        .step = ExtensionAreaStep,
                        .refusedSeek = seek,
                        .code = SEEK_REFUSED,
                        .reason = SEEK_FAILED,
                        .part = part,
                        .offset = to,
                        .lastItem = last};
  };
  const auto footerRead = [&](const char* label, std::int64_t at, const char* field,
                              std::uint64_t fieldAt) {
    return StepFaultRow{.label = label,
                        .file = footer,
                        .start = AT,
                        .step = FooterStep,
                        .readErrorAt = 24 + at,
                        .code = READ_ERROR,
                        .reason = READ_FAILED,
                        .part = field,
                        .offset = 24 + fieldAt};
  };

  return {
      // Header and sequence.
      {.label = "HeaderReadErrorInImageWidth",
       .file = TgaBuilder(TrueColorHeader(4, 2)).bytes(),
       .step = HeaderStep,
       .readErrorAt = 12,
       .code = READ_ERROR,
       .reason = READ_FAILED,
       .part = "Image Width",
       .offset = 12,
       .lastItem = "Y Origin of Image"},
      // Seek 1 skips the image data, seek 2 the trailing bytes.
      {.label = "SequenceSeekPastTrailingBytes",
       .file = trailing,
       .step = TgaSequence,
       .refusedSeek = 2,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "Unkown Data",
       .offset = 52,
       .lastItem = "Unkown Data"},
      // Identification field, colour map, image data.
      {.label = "ImageIdReadError",
       .file = WithBody(IdHeader(), Bytes(10, 'i')),
       .header = IdHeader(),
       .start = TGA_HEADER_BYTES,
       .step = ImagePartStep<ReadImageId>,
       .readErrorAt = 25,
       .code = READ_ERROR,
       .reason = READ_FAILED,
       .part = "Image ID",
       .offset = 18},
      {.label = "ColorMapSeek",
       .file = WithBody(ColorMapHeader(), Bytes(4, 0x80)),
       .header = ColorMapHeader(),
       .start = TGA_HEADER_BYTES,
       .step = ImagePartStep<SkipColorMap>,
       .refusedSeek = 1,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "Color map data",
       .offset = 22,
       .lastItem = "Color map data"},
      {.label = "RawImageDataSeek",
       .file = WithBody(raw, UncompressedPixels(raw)),
       .header = raw,
       .start = TGA_HEADER_BYTES,
       .step = ImagePartStep<MeasureImageData>,
       .refusedSeek = 1,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "Image Data(RAW data)",
       .offset = 30,
       .lastItem = "Image Data(RAW data)"},
      {.label = "RlePacketHeaderReadError",
       .file = WithBody(rle, TwoRunPackets()),
       .header = rle,
       .start = TGA_HEADER_BYTES,
       .step = ImagePartStep<ScanRlePackets>,
       .readErrorAt = 22,
       .code = READ_ERROR,
       .reason = READ_FAILED,
       .part = "Image Data(commpressed)",
       .offset = 22},
      // Seek 1 passes the first packet's data, seek 2 the second's.
      {.label = "RlePacketDataSeek",
       .file = WithBody(rle, TwoRunPackets()),
       .header = rle,
       .start = TGA_HEADER_BYTES,
       .step = ImagePartStep<ScanRlePackets>,
       .refusedSeek = 2,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "Image Data(commpressed)",
       .offset = 26},
      // Footer: seek 1 goes to the footer, seek 2 back to the image end when the bytes are no
      // footer. Its items are written once the areas are done, so none are there yet.
      {.label = "FooterSeek",
       .file = footer,
       .start = AT,
       .step = FooterStep,
       .refusedSeek = 1,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "TGA File Footer",
       .offset = 24},
      {.label = "NoFooterSeek",
       .file = noFooter,
       .start = AT,
       .step = FooterStep,
       .refusedSeek = 1,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "TGA File Footer",
       .offset = 24},
      {.label = "NoFooterSeekBack",
       .file = noFooter,
       .start = AT,
       .step = FooterStep,
       .refusedSeek = 2,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "TGA File Footer",
       .offset = AT},
      footerRead("FooterReadErrorInExtensionAreaOffset", 0, "Extension area offset", 0),
      footerRead("FooterReadErrorInDeveloperDirectoryOffset", 4, "Developer directry offset", 4),
      footerRead("FooterReadErrorInSignatureStart", 8, "Signature", 8),
      footerRead("FooterReadErrorInSignatureEnd", 25, "Signature", 8),
      // Developer area.
      {.label = "DeveloperDirectorySeek",
       .file = developer,
       .step = DeveloperAreaStep,
       .refusedSeek = 1,
       .code = SEEK_REFUSED,
       .reason = SEEK_FAILED,
       .part = "Developer Fields",
       .offset = AT},
      developerRead("DeveloperReadErrorInTagCount", 0, "Number of Tags", 0, "Developer Fields"),
      developerRead("DeveloperReadErrorInFirstTag", 2, "Tag Value", 2, "Tag[0]"),
      developerRead("DeveloperReadErrorInFirstOffset", 6, "Byte Offset", 4, "Tag Value"),
      developerRead("DeveloperReadErrorInSecondOffset", 15, "Byte Offset", 14, "Tag Value"),
      developerRead("DeveloperReadErrorInSecondSize", 21, "Field Size", 18, "Byte Offset"),
      // Extension area: a field of each kind.
      extensionRead("ExtensionReadErrorInSize", 0, "Extension Size", 0, "Extension Area"),
      extensionRead("ExtensionReadErrorInAuthorName", 2, "Author Name", 2, "Extension Size"),
      extensionRead("ExtensionReadErrorInComments", 200, "Author Comments", 43, "Author Name"),
      // The numbers' items have their name, offset and size before the numbers are read.
      extensionRead("ExtensionReadErrorInDateTimeStamp", 368, "Date/Time Stamp", 367,
                    "Date/Time Stamp"),
      extensionRead("ExtensionReadErrorInJobTime", 421, "Job Time", 420, "Job Time"),
      extensionRead("ExtensionReadErrorInSoftwareVersion", 467, "Software Version", 467,
                    "Software ID"),
      extensionRead("ExtensionReadErrorInKeyColor", 471, "Key Color R", 471, "Key Color A"),
      extensionRead("ExtensionReadErrorInGamma", 480, "Gamma Value D", 480, "Gamma Value N"),
      extensionRead("ExtensionReadErrorInScanLineOffset", 490, "Scan Line Offset", 490,
                    "Postage Stamp Offset"),
      extensionRead("ExtensionReadErrorInAttributesType", 494, "Attributes Type", 494,
                    "Scan Line Offset"),
      // Extension area: every seek of the step, in order.
      extensionSeek("ExtensionSeekToTheArea", 1, "Extension Area", AT, nullptr),
      extensionSeek("ExtensionSeekPastAuthorName", 2, "Author Name", 63, "Author Name"),
      extensionSeek("ExtensionSeekPastComments", 3, "Author Comments", 387, "Author Comments"),
      extensionSeek("ExtensionSeekPastJobName", 4, "Job Name/ID", 440, "Job Name/ID"),
      extensionSeek("ExtensionSeekPastSoftwareId", 5, "Software ID", 487, "Software ID"),
      extensionSeek("ExtensionSeekToScanLineTable", 6, "Scan Line Table", 515, "Attributes Type"),
      extensionSeek("ExtensionSeekPastScanLineTable", 7, "Scan Line Table", 525, "Scan Line Table"),
      extensionSeek("ExtensionSeekToPostageStamp", 8, "Postage Stamp Image", 525,
                    "Scan Line Table"),
      extensionSeek("ExtensionSeekPastPostageStamp", 9, "Postage Stamp Image", 535,
                    "Postage Stamp Image"),
      extensionSeek("ExtensionSeekToColorCorrectionTable", 10, "Color Correction Table", 535,
                    "Postage Stamp Image"),
      extensionSeek("ExtensionSeekPastColorCorrectionTable", 11, "Color Correction Table", 2583,
                    "Color Correction Table"),
      extensionSeek("ExtensionSeekPastTrailingBytes", 12, "Unkown Data", 2588, "Unkown Data"),
  };
}

// The Sun raster analyser in both byte orders: a read error in a header word, and the seeks past
// a colour map plane, the image data and the trailing bytes.
std::vector<StepFaultRow> SunRasterRows() {
  std::vector<StepFaultRow> rows;
  for (const RasterOrder order : {RasterOrder::BIG, RasterOrder::LITTLE}) {
    const bool big = order == RasterOrder::BIG;
    const Step step = big ? SunRasterStep<ByteOrder::BIG> : SunRasterStep<ByteOrder::LITTLE>;
    const Bytes paletted = PalettedRaster(order);
    rows.push_back(
        {.label = big ? "SunRasterBigReadErrorInDepth" : "SunRasterLittleReadErrorInDepth",
         .file = paletted,
         .step = step,
         .readErrorAt = 13,
         .code = READ_ERROR,
         .reason = READ_FAILED,
         .part = "Depth",
         .offset = 12,
         .lastItem = "Height"});
    rows.push_back({.label = big ? "SunRasterBigColorMapSeek" : "SunRasterLittleColorMapSeek",
                    .file = paletted,
                    .step = step,
                    .refusedSeek = 1,
                    .code = SEEK_REFUSED,
                    .reason = SEEK_FAILED,
                    .part = "Color Map R",
                    .offset = 288,
                    .lastItem = "Color Map R"});
    // Seeks 1 to 3 pass the three colour map planes.
    rows.push_back({.label = big ? "SunRasterBigImageDataSeek" : "SunRasterLittleImageDataSeek",
                    .file = paletted,
                    .step = step,
                    .refusedSeek = 4,
                    .code = SEEK_REFUSED,
                    .reason = SEEK_FAILED,
                    .part = "Image Data",
                    .offset = 928,
                    .lastItem = "Image Data"});
    rows.push_back(
        {.label = big ? "SunRasterBigTrailingDataSeek" : "SunRasterLittleTrailingDataSeek",
         .file = TrailingRaster(order),
         .step = step,
         .refusedSeek = 1,
         .code = SEEK_REFUSED,
         .reason = SEEK_FAILED,
         .part = "Unkown Data",
         .offset = 37,
         .lastItem = "Unkown Data"});
  }
  return rows;
}

std::vector<StepFaultRow> StepFaultRows() {
  std::vector<StepFaultRow> rows = TgaRows();
  for (StepFaultRow& row : SunRasterRows()) rows.push_back(std::move(row));
  return rows;
}

const char* NamedPart(const Reason& reason) {
  return reason.field != nullptr ? reason.field : reason.structure;
}

// The row's step from its start, with the row's fault planted (or none), counted from there.
Status RunStep(StepHarness& harness, const StepFaultRow& row, bool planted) {
  (void)harness.file().Seek(row.start, platform::SEEK_FROM_START);  // the step checks the position
  platform::seam::ResetFaults();
  if (planted) {
    platform::seam::Counters().failReadAt = row.readErrorAt;
    platform::seam::Counters().failSeekAt = row.refusedSeek;
  }
  return row.step(harness, StepHeader(row.header));
}

class StepFaultTest : public ::testing::TestWithParam<StepFaultRow> {};

TEST_P(StepFaultTest, TheFaultEndsTheStepWithItsCodeAndReasonAfterTheItemsBeforeIt) {
  const StepFaultRow& row = GetParam();
  TempDir dir;
  const std::string path = dir.Write("step.bin", row.file);
  {
    StepHarness harness(path);
    ASSERT_TRUE(RunStep(harness, row, false).ok()) << "the step fails without the fault";
    ASSERT_LE(row.refusedSeek, platform::seam::Counters().seekCount)
        << "the step makes fewer seeks than the row refuses";
  }
  StepHarness harness(path);
  const Status status = RunStep(harness, row, true);
  platform::seam::ResetFaults();
  ASSERT_FALSE(status.ok());
  const Failure& failure = status.failure();
  EXPECT_EQ(failure.table, MessageTable::PLUGIN);
  EXPECT_EQ(failure.code, row.code);
  EXPECT_EQ(failure.reason.id, row.reason);
  EXPECT_STREQ(NamedPart(failure.reason), row.part);
  EXPECT_EQ(failure.reason.offset, row.offset);
  const std::vector<Item> items = harness.Items();
  if (row.lastItem == nullptr) {
    EXPECT_TRUE(items.empty()) << items.front().name;
  } else {
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back().name, row.lastItem);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, StepFaultTest, ::testing::ValuesIn(StepFaultRows()),
                         [](const auto& tested) { return std::string(tested.param.label); });

}  // namespace
}  // namespace zda::test
