// The analysis driver: format choice, failure codes, hand-over of the block and clean-up.
#include <gtest/gtest.h>

#include <string>

#include "analysis/analyze_file.h"
#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "plugin/exports.h"
#include "plugin/formats.h"
#include "stream/readers.h"
#include "sunraster/sun_raster_format.h"
#include "support/records.h"
#include "support/special_files.h"
#include "support/temp_files.h"

namespace zda {
namespace {

using test::Bytes;

// No allocation stands behind this value; it serves for comparison. Analyze puts it in both
// handles beforehand, so finding it afterwards shows that AnalyzeFile wrote nothing there, which a
// null start value could not show.
HLOCAL const UNTOUCHED = reinterpret_cast<HLOCAL>(std::uintptr_t{0x5A5A});

// A Sun raster header of 32 bytes with no image (width 0), in big-endian words.
Bytes EmptySunRaster() {
  Bytes bytes;
  // The words are magic number, width, height, depth 8, length, type 1, map type and map length.
  // The lengths are 0, so nothing has to follow and eight words of four bytes make the whole file.
  for (const std::uint32_t word : {0x59A66A95u, 0u, 0u, 8u, 0u, 1u, 0u, 0u}) {
    test::PutU32BE(bytes, word);
  }
  return bytes;
}

Bytes BlockBytes(HLOCAL block) {
  const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(block));
  Bytes out(bytes, bytes + LocalSize(block));
  LocalUnlock(block);
  return out;
}

class AnalyzeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::seam::FailAllocationAt(0);
    platform::seam::ResetFaults();
    handlesBefore_ = platform::seam::Counters().openHandles;
  }
  // Runs after each test of the fixture, failed ones too: the shared context must no longer point
  // at a stream, and the open handles must be back at the count SetUp noted. The checks come
  // before the reset so that they see the counters as the test left them.
  void TearDown() override {
    EXPECT_EQ(analyzerContext.stream, nullptr);
    EXPECT_EQ(platform::seam::Counters().openHandles, handlesBefore_);
    platform::seam::FailAllocationAt(0);
    platform::seam::ResetFaults();
  }

  // Runs one analysis; the code recorded on failure, or -1 on success with the block in block_.
  int Analyze(const std::string& path) {
    std::uint32_t size = 0;
    data_ = UNTOUCHED;
    report_ = UNTOUCHED;
    // A result of 0 means failure. The handles then stay as AnalyzeFile left them, for the caller
    // to inspect, and the code is returned without its table, which a test that cares reads from
    // CurrentLastError.
    if (AnalyzeFile(analyzerContext, PluginFormats(), path.c_str(), &size, &data_, &report_) == 0) {
      return CurrentLastError().code;
    }
    block_ = BlockBytes(data_);
    EXPECT_EQ(size, block_.size());
    LocalFree(data_);
    if (report_ != nullptr) LocalFree(report_);
    return -1;
  }

  test::TempDir dir_;
  HLOCAL data_ = nullptr;
  HLOCAL report_ = nullptr;
  Bytes block_;
  long long handlesBefore_ = 0;
};

TEST_F(AnalyzeFileTest, FailuresRecordTheirCodesAndLeaveTheDataHandle) {
  const std::string empty = dir_.Write("x.tga", {});
  const std::string other = dir_.Write("image.tga.bak", Bytes(40, 1));
  const std::string noDot = dir_.Write("tga", Bytes(40, 1));
  const std::string inDotDir = dir_.Write("dir.tga/image", Bytes(40, 1));
  const std::string huge = dir_.WriteSparse("huge.tga", std::uint64_t{1} << 32);
  // One byte below 2^32 is 4,294,967,295, the largest size 32 bits hold. The name ends in .bin and
  // matches no format, so the format code shows that the size check let the file by.
  const std::string largest = dir_.WriteSparse("largest.bin", (std::uint64_t{1} << 32) - 1);
  struct Case {
    const char* label;
    std::string path;
    int code;
  } cases[] = {
      {"missing file", (dir_.Path() / "missing.tga").string(), PLUGIN_ERR_FILE_OPEN},
      {"a directory", (dir_.Path() / "dir.tga").string(), PLUGIN_ERR_FILE_OPEN},
      {"empty file", empty, PLUGIN_ERR_FORMAT},
      {"4 GiB", huge, PLUGIN_ERR_TOO_LARGE},
      {"4 GiB less one byte passes the size check", largest, PLUGIN_ERR_FORMAT},
      {"extension .bak", other, PLUGIN_ERR_FORMAT},
      {"no extension", noDot, PLUGIN_ERR_FORMAT},
      {"dot only in the folder name", inDotDir, PLUGIN_ERR_FORMAT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Analyze(c.path), c.code) << c.label;
    EXPECT_EQ(CurrentLastError().table, MessageTable::PLUGIN) << c.label;
    // A failure leaves the host's data handle alone but sets the report handle to null, and the
    // summary no longer counts as valid.
    EXPECT_EQ(data_, UNTOUCHED) << c.label;
    EXPECT_EQ(report_, nullptr) << c.label;
    EXPECT_EQ(analyzerContext.summary.summaryValid, 0u) << c.label;
  }
}

// A FIFO would hold a blocking open until a writer came; a device is no file to measure. Each
// runs in a child that must end within the bound, so that a regression fails instead of hanging.
TEST_F(AnalyzeFileTest, SpecialFilesFailToOpenWithoutWaiting) {
  const std::vector<test::SpecialFile> files = test::MakeSpecialFiles(dir_);
  ASSERT_FALSE(files.empty()) << "cannot make a FIFO in " << dir_.Path();
  for (const test::SpecialFile& file : files) {
    // An optional without a value never equals an int, so a child that brings back no code fails
    // the comparison too.
    const std::optional<int> code = test::RunInChildWithin([&] { return Analyze(file.path); }, 20);
    EXPECT_EQ(code, PLUGIN_ERR_FILE_OPEN) << file.label;
  }
}

TEST_F(AnalyzeFileTest, SuccessHandsOverTheStreamAsOneBlock) {
  const std::string path = dir_.Write("a.ras", EmptySunRaster());
  SetByteOrder(ByteOrder::BIG);
  // Taken before the export runs. Once the test has freed the block the count must be back here,
  // so the block is the one allocation the export may leave to the host.
  const long long liveBefore = platform::seam::Counters().liveAllocations;
  HLOCAL data = nullptr;
  const DWORD size = ZDA_GetHeadAnalyzedData(path.c_str(), &data, nullptr, 7, 9, nullptr);
  ASSERT_GT(size, 2u);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(LocalSize(data), size);
  const Bytes block = BlockBytes(data);
  EXPECT_EQ(Bytes(block.begin(), block.begin() + 7), (Bytes{0x05, 0x50, 'a', '.', 'r', 'a', 's'}));
  EXPECT_TRUE(test::ParseItems(block).has_value());
  // Success is recorded too, as code 0 in the stream's table, so a host has to look at the code
  // and not at the table alone.
  EXPECT_EQ(CurrentLastError().table, MessageTable::STREAM);
  EXPECT_EQ(CurrentLastError().code, 0);
  EXPECT_EQ(analyzerContext.fileSize, 32u);
  LocalFree(data);
  EXPECT_EQ(platform::seam::Counters().liveAllocations, liveBefore);
}

// The signature decides before the name, and the name's case does not matter.
TEST_F(AnalyzeFileTest, FormatChoice) {
  const std::string sunAsTga = dir_.Write("x.tga", EmptySunRaster());
  EXPECT_EQ(Analyze(sunAsTga), -1);
  EXPECT_EQ(analyzerContext.fileSize, 32u);
  // The signature is read from the start of the file, which is left at its first byte.
  const auto signature = [](const std::string& path, std::int64_t from) {
    InputFile file;
    EXPECT_TRUE(file.Open(path.c_str()));
    (void)file.Seek(from, platform::SEEK_FROM_START);  // the reads that follow check the position
    // The empty name leaves the signature as the sole ground for a match. Starting from another
    // position, such as 9 below, shows that ReadProbeInput goes to the first byte itself.
    const ProbeInput input = ReadProbeInput(file, "");
    EXPECT_EQ(file.Tell(), 0);
    return FindFormat(PluginFormats(), input);
  };
  EXPECT_EQ(signature(sunAsTga, 0)->probeAnswer, PROBE_SUN_RASTER);
  // The same magic number with its least significant byte first. The rest is zero, so a probe that
  // read from position 9 would find no signature.
  Bytes little = {0x95, 0x6A, 0xA6, 0x59};
  little.resize(32, 0);
  EXPECT_EQ(signature(dir_.Write("le", little), 9)->probeAnswer, PROBE_SUN_RASTER);
  EXPECT_EQ(signature(dir_.Write("short", {0x59, 0xA6, 0x6A}), 0), nullptr);
  EXPECT_EQ(Analyze(dir_.Write("IMAGE.TGA", Bytes(40, 0))), -1) << "TGA by its extension";
  // Three bytes cannot hold a TGA header, so the analysis may fail, but not with the format code:
  // the name alone has chosen TGA.
  EXPECT_EQ(Analyze(dir_.Write("sub/x.tga", Bytes(3, 0))) != PLUGIN_ERR_FORMAT, true);
}

// Whatever allocation fails, the analysis ends with a clear code, hands nothing over and leaks
// nothing; past the last allocation it succeeds.
TEST_F(AnalyzeFileTest, EveryAllocationFailureEndsCleanly) {
  const std::string path = dir_.Write("a.ras", EmptySunRaster());
  platform::seam::FailAllocationAt(0);
  ASSERT_EQ(Analyze(path), -1);
  // The clean run tells how many allocations there are, and the sweep below refuses each in turn.
  // Its last round, one past that number, meets no refusal.
  const long long allocations = platform::seam::Counters().allocationAttempts;
  ASSERT_GT(allocations, 2);
  for (long long failAt = 1; failAt <= allocations + 1; ++failAt) {
    const long long liveBefore = platform::seam::Counters().liveAllocations;
    platform::seam::FailAllocationAt(failAt);
    const int code = Analyze(path);
    platform::seam::FailAllocationAt(0);
    EXPECT_EQ(platform::seam::Counters().liveAllocations, liveBefore) << failAt;
    if (code == -1) continue;
    const LastError& error = CurrentLastError();
    const bool clear =
        (error.table == MessageTable::PLUGIN && error.code == PLUGIN_ERR_ALLOCATION) ||
        (error.table == MessageTable::STREAM && error.code == SF_ERR_ALLOCATION);
    EXPECT_TRUE(clear) << failAt << ": table " << static_cast<int>(error.table) << " code "
                       << error.code;
    // Unlike the failures in the first test, these may come after the handle was set, so null is
    // accepted as well; any other value would be a block handed over by a failed analysis.
    EXPECT_TRUE(data_ == UNTOUCHED || data_ == nullptr) << failAt;
  }
}

TEST(PathPartsTest, FileNameAndExtension) {
  const char sep = platform::PATH_SEPARATOR;
  const std::string nested = std::string("dir.tga") + sep + "image";
  struct Case {
    std::string path;
    const char* name;
    const char* extension;
  } cases[] = {
      {"x.tga", "x.tga", ".tga"},
      {std::string("a") + sep + "b" + sep + "IMAGE.TGA", "IMAGE.TGA", ".tga"},
      {"image.tga.bak", "image.tga.bak", ".bak"},
      {nested, "image", ""},
      {"noextension", "noextension", ""},
      {std::string("trailing") + sep, "", ""},
      {"MiXeD.TgA\xC0", "MiXeD.TgA\xC0", ".tga\xC0"},
  };
  for (const Case& c : cases) {
    char name[260];
    char extension[256];
    EXPECT_EQ(GetFileNamePart(c.path.c_str(), name, sizeof name), std::strlen(c.name));
    EXPECT_STREQ(name, c.name) << c.path;
    // The extension is taken from the name part just cut out, so the dot in the folder dir.tga
    // does not count here. The case with byte C0 shows that lower-casing leaves such a byte as it
    // is.
    EXPECT_EQ(GetLowerExtension(name, extension, sizeof extension), std::strlen(c.extension));
    EXPECT_STREQ(extension, c.extension) << c.path;
  }
  // The probe takes the extension of the whole path: the folder's dot counts there.
  char extension[256];
  (void)GetLowerExtension(nested.c_str(), extension, sizeof extension);  // compared as a text
  // The last dot of the whole path is the folder's, and what follows it includes the separator.
  // That text is not .tga, which is why dir.tga/image fails with the format code in the first
  // test.
  EXPECT_EQ(std::string(extension), std::string(".tga") + sep + "image");
}

TEST(PathPartsTest, LongNamesAreCutToTheirBuffers) {
  const std::string longName(400, 'n');
  char name[260];
  // 259 characters and the terminator fill the 260 bytes; the result is the length stored, not the
  // 400 of the source.
  EXPECT_EQ(GetFileNamePart(longName.c_str(), name, sizeof name), 259u);
  EXPECT_EQ(std::string(name), longName.substr(0, 259));
  const std::string longExtension = "." + std::string(400, 'E');
  char extension[256];
  EXPECT_EQ(GetLowerExtension(longExtension.c_str(), extension, sizeof extension), 255u);
  EXPECT_EQ(extension[254], 'e');
}

TEST(MeasureFileSizeTest, SizeWithoutMovingAndNoSizeWhenASeekFails) {
  test::TempDir dir;
  InputFile file;
  ASSERT_TRUE(file.Open(dir.Write("m", Bytes(1234, 0)).c_str()));
  (void)file.Seek(77, platform::SEEK_FROM_START);  // the reads that follow check the position
  EXPECT_EQ(MeasureFileSize(file), 1234);
  EXPECT_EQ(file.Tell(), 77);
  for (int nth = 1; nth <= 3; ++nth) {
    platform::seam::ResetFaults();
    // The reset clears the previous round's fault, so the number is set after it. Whichever of the
    // first three seeks fails, the answer is -1 and not a wrong size.
    platform::seam::Counters().failSeekAt = nth;
    EXPECT_EQ(MeasureFileSize(file), -1) << nth;
  }
  platform::seam::ResetFaults();
}

}  // namespace
}  // namespace zda
