// ZDA_IsSupported / ProbeSupport in file mode and memory mode.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "analysis/probe_support.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "plugin/exports.h"
#include "plugin/formats.h"
#include "sunraster/sun_raster_format.h"
#include "support/special_files.h"
#include "support/temp_files.h"
#include "tga/tga_format.h"

namespace zda {
namespace {

using test::Bytes;
using test::TempDir;

// SUN_BE and SUN_LE hold the same number, 0x59A66A95, in the two byte orders. Either one decides
// the answer without help from the extension.
const Bytes SUN_BE = {0x59, 0xA6, 0x6A, 0x95};
const Bytes SUN_LE = {0x95, 0x6A, 0xA6, 0x59};
const Bytes TGA_START = {0x00, 0x00, 0x02, 0x00};  // id length, no colour map, true-colour

// The size must not be below first.size(), as the unsigned subtraction would wrap round to a huge
// fill. With four bytes given and size 18, 14 filler bytes follow.
Bytes FileStartingWith(const Bytes& first, std::size_t size) {
  Bytes bytes = first;
  test::PutFill(bytes, size - first.size());
  return bytes;
}

// The same bytes appear under several names and the same name with several contents, which
// separates what the magic number decides from what the extension decides.
struct FileCase {
  const char* label;
  const char* name;  // relative to the scratch directory, '/' between folders
  Bytes bytes;
  std::uint32_t expected;
};

class ProbeFileTest : public ::testing::Test {
 protected:
  TempDir dir;
};

// The magic number wins over the name, so sun.tga is a Sun raster. Otherwise the text after the
// last dot of the whole path counts: for dir.tga/image that is "tga/image", which matches nothing.
TEST_F(ProbeFileTest, AnswersByMagicNumberThenExtensionOfTheWholePath) {
  const FileCase cases[] = {
      {"tga by extension", "x.tga", FileStartingWith(TGA_START, 18), PROBE_TGA},
      {"extension lower-cased", "IMAGE.TGA", FileStartingWith(TGA_START, 18), PROBE_TGA},
      {"four bytes suffice", "four.tga", TGA_START, PROBE_TGA},
      {"three bytes are too few", "short.tga", {0, 0, 2}, PROBE_UNSUPPORTED},
      {"empty file", "empty.tga", {}, PROBE_UNSUPPORTED},
      {"other extension", "image.tga.bak", FileStartingWith(TGA_START, 18), PROBE_UNSUPPORTED},
      {"no extension", "image", FileStartingWith(TGA_START, 18), PROBE_UNSUPPORTED},
      {"big-endian sun raster", "x.ras", FileStartingWith(SUN_BE, 32), PROBE_SUN_RASTER},
      {"little-endian sun raster", "x.ras", FileStartingWith(SUN_LE, 32), PROBE_SUN_RASTER},
      {"sun raster named tga", "sun.tga", FileStartingWith(SUN_BE, 32), PROBE_SUN_RASTER},
      {"sun raster without name", "raster", SUN_LE, PROBE_SUN_RASTER},
      {"folder holds the last dot", "dir.tga/image", FileStartingWith(TGA_START, 18),
       PROBE_UNSUPPORTED},
      {"folder dot, sun raster", "dir.ras/image", FileStartingWith(SUN_BE, 32), PROBE_SUN_RASTER},
  };
  for (const FileCase& row : cases) {
    SCOPED_TRACE(row.label);
    // Two rows share the name x.ras, so each file is probed before the next row is written.
    const std::string path = dir.Write(row.name, row.bytes);
    // Mode 1 makes the source a path; the size argument matters in memory mode and is 0 here.
    EXPECT_EQ(ProbeSupport(PluginFormats(), path.c_str(), 1, 0), row.expected);
  }
}

TEST_F(ProbeFileTest, UnopenablePathsAnswerZero) {
  // Folder and missing file both carry the .tga extension, so an answer taken from the name alone
  // would be PROBE_TGA.
  const std::string folder = (dir.Path() / "folder.tga").string();
  std::filesystem::create_directories(folder);
  EXPECT_EQ(ProbeSupport(PluginFormats(), folder.c_str(), 1, 0), PROBE_UNSUPPORTED);
  const std::string missing = (dir.Path() / "missing.tga").string();
  EXPECT_EQ(ProbeSupport(PluginFormats(), missing.c_str(), 1, 0), PROBE_UNSUPPORTED);
}

TEST_F(ProbeFileTest, SpecialFilesAnswerZeroWithoutWaiting) {
  const std::vector<test::SpecialFile> files = test::MakeSpecialFiles(dir);
  // With an empty list the loop below would pass without having probed anything.
  ASSERT_FALSE(files.empty()) << "cannot make a FIFO in " << dir.Path();
  for (const test::SpecialFile& file : files) {
    // Opening a FIFO for reading can block until a writer appears, so the probe runs in a child
    // process under a time limit.
    const std::optional<int> answer = test::RunInChildWithin(
        [&] { return static_cast<int>(ProbeSupport(PluginFormats(), file.path.c_str(), 1, 0)); },
        20);
    // An empty optional never equals a number, so a probe that gave no answer fails here too.
    EXPECT_EQ(answer, static_cast<int>(PROBE_UNSUPPORTED)) << file.label;
  }
}

TEST_F(ProbeFileTest, FilesOfFourGibibytesOrMoreAnswerZero) {
  // 2^32 - 1 is the largest size that fits 32 bits; 2^32 itself would be cut to 0. The two files
  // therefore sit on either side of that limit, and sparse files avoid writing gigabytes.
  constexpr std::uint64_t FOUR_GIB = std::uint64_t{1} << 32;
  const std::string largest = dir.WriteSparse("largest.tga", FOUR_GIB - 1);
  EXPECT_EQ(ProbeSupport(PluginFormats(), largest.c_str(), 1, 0), PROBE_TGA);
  const std::string tooLarge = dir.WriteSparse("too-large.tga", FOUR_GIB);
  EXPECT_EQ(ProbeSupport(PluginFormats(), tooLarge.c_str(), 1, 0), PROBE_UNSUPPORTED);
}

TEST_F(ProbeFileTest, ClosesTheFileAndRecordsNoCode) {
  // Comparing with the count at the start keeps handles opened elsewhere out of the result.
  const long long openBefore = platform::seam::Counters().openHandles;
  // A non-zero code is planted first, so that a probe recording anything, even success, would be
  // noticed.
  RecordLastError(MessageTable::PLUGIN, PLUGIN_ERR_TGA_FOOTER);
  // Two bytes are too few for the magic number, which takes the probe through its failing path;
  // x.tga takes the successful one. Both must close their file.
  const std::string shortFile = dir.Write("short.tga", {1, 2});
  const std::string tga = dir.Write("x.tga", FileStartingWith(TGA_START, 18));
  EXPECT_EQ(ProbeSupport(PluginFormats(), shortFile.c_str(), 1, 0), PROBE_UNSUPPORTED);
  EXPECT_EQ(ProbeSupport(PluginFormats(), tga.c_str(), 1, 0), PROBE_TGA);
  EXPECT_EQ(platform::seam::Counters().openHandles, openBefore);
  EXPECT_EQ(CurrentLastError().code, PLUGIN_ERR_TGA_FOOTER);
  EXPECT_EQ(CurrentLastError().table, MessageTable::PLUGIN);
}

// The host's memory-mode buffer: the first four bytes of the file, the size word at 2000 and
// the extension text at 2004.
Bytes ProbeBuffer(const Bytes& first, std::uint32_t fileSize, const std::string& extension) {
  Bytes buffer = first;
  // For four leading bytes this adds 1996, so the size word lands exactly at 2000. The leading
  // bytes must not be longer than that offset.
  test::PutFill(buffer, PROBE_SIZE_OFFSET - first.size());  // not read by the probe
  test::PutU32LE(buffer, fileSize);                         // file size
  test::PutText(buffer, extension);                         // extension text
  buffer.push_back(0);                                      // its NUL
  return buffer;
}

// Places bytes so that they end exactly where an inaccessible page begins: a read past the
// end of the buffer faults instead of passing unnoticed.
class GuardedBuffer {
 public:
  // With 4096-byte pages and 2009 bytes, one data page and one guard page are mapped, 8192 bytes
  // in all. The data starts at 4096 - 2009 = 2087 and its last byte is at 4095, right before the
  // guard.
  explicit GuardedBuffer(const Bytes& bytes) {
    const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t dataPages = (bytes.size() + page - 1) / page;
    length_ = (dataPages + 1) * page;
    void* base =
        ::mmap(nullptr, length_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // A constructor has no result to return, so failure leaves data_ null and the caller has to
    // check Data() before use.
    if (base == MAP_FAILED) return;
    base_ = static_cast<char*>(base);
    ::mprotect(base_ + dataPages * page, page, PROT_NONE);
    // Aligning the end leaves the start at whatever address the size gives, so the probe also has
    // to cope with an unaligned size word.
    data_ = base_ + dataPages * page - bytes.size();
    std::memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBuffer() {
    // The length includes the guard page, so one call releases the whole mapping.
    if (base_ != nullptr) ::munmap(base_, length_);
  }
  // A copy would unmap the same range a second time.
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  const char* Data() const { return data_; }

 private:
  char* base_ = nullptr;
  char* data_ = nullptr;
  std::size_t length_ = 0;
};

// The bytes really present and the size declared are separate fields, so a row can declare more or
// less than the buffer holds.
struct BufferCase {
  const char* label;
  Bytes bytes;       // what the host filled in
  std::size_t keep;  // how many of them lie in the buffer the host declares
  std::int32_t bufferSize;
  std::uint32_t expected;
};

TEST(ProbeMemoryTest, AnswersFromTheBufferWithoutReadingPastIt) {
  const Bytes tga = ProbeBuffer(TGA_START, 18, ".tga");
  // 2004 bytes up to the extension, four for ".tga" and one NUL give 2009. The rows with .TGA and
  // .ras have the same length, which is why they reuse this size.
  const std::int32_t whole = static_cast<std::int32_t>(tga.size());
  // A declared size of 1110 passes the lower limit but not the size word at 2000, so the answer is
  // still unsupported. The word 0x01000000 is stored as 00 00 00 01, so a probe testing only its
  // lower bytes would take it for zero.
  const BufferCase cases[] = {
      {"tga", tga, tga.size(), whole, PROBE_TGA},
      {"declared larger than the record", tga, tga.size(), 1 << 20, PROBE_TGA},
      {"extension compared unchanged", ProbeBuffer(TGA_START, 18, ".TGA"), tga.size(), whole,
       PROBE_UNSUPPORTED},
      {"other extension", ProbeBuffer(TGA_START, 18, ".ras"), tga.size(), whole, PROBE_UNSUPPORTED},
      {"big-endian sun raster", ProbeBuffer(SUN_BE, 32, ".ras"), tga.size(), whole,
       PROBE_SUN_RASTER},
      {"little-endian sun raster", ProbeBuffer(SUN_LE, 32, ".tga"), tga.size(), whole,
       PROBE_SUN_RASTER},
      {"sun raster, empty extension", ProbeBuffer(SUN_BE, 32, ""), PROBE_EXTENSION_OFFSET + 1,
       PROBE_EXTENSION_OFFSET + 1, PROBE_SUN_RASTER},
      {"only the size word's top byte set", ProbeBuffer(TGA_START, 0x01000000, ".tga"), tga.size(),
       whole, PROBE_TGA},
      {"size word 0", ProbeBuffer(SUN_BE, 0, ".ras"), tga.size(), whole, PROBE_UNSUPPORTED},
      {"declared below 1110", tga, tga.size(), 1109, PROBE_UNSUPPORTED},
      {"declared negative", tga, tga.size(), -1, PROBE_UNSUPPORTED},
      // Buffers that end before the record does: nothing past the end may be read.
      {"ends at 1110", tga, 1110, 1110, PROBE_UNSUPPORTED},
      {"ends inside the size word", ProbeBuffer(SUN_BE, 32, ".ras"), 2002, 2002, PROBE_UNSUPPORTED},
      {"ends before the extension", tga, 2004, 2004, PROBE_UNSUPPORTED},
      {"ends before the NUL", tga, tga.size() - 1, whole - 1, PROBE_UNSUPPORTED},
  };
  for (const BufferCase& row : cases) {
    SCOPED_TRACE(row.label);
    // Built anew for each row, so that the guard page follows directly after the bytes that row
    // keeps.
    GuardedBuffer buffer(
        Bytes(row.bytes.begin(), row.bytes.begin() + static_cast<std::ptrdiff_t>(row.keep)));
    ASSERT_NE(buffer.Data(), nullptr);
    // Mode 0 makes the source a buffer, and the declared size is all the probe is told about its
    // length.
    EXPECT_EQ(ProbeSupport(PluginFormats(), buffer.Data(), 0, row.bufferSize), row.expected);
  }
}

TEST(ProbeMemoryTest, ExportHandsItsArgumentsOn) {
  const Bytes buffer = ProbeBuffer(SUN_LE, 32, ".ras");
  const auto* source = reinterpret_cast<const char*>(buffer.data());
  EXPECT_EQ(ZDA_IsSupported(source, 0, static_cast<std::int32_t>(buffer.size())), PROBE_SUN_RASTER);
  // The buffer is unchanged and only the declared size drops below 1110, so a different answer
  // shows that the export passes the size on.
  EXPECT_EQ(ZDA_IsSupported(source, 0, 1109), PROBE_UNSUPPORTED);
}

}  // namespace
}  // namespace zda
