// The file readers in both byte orders, SkipRegion, and the read-ahead file object.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "analysis/analyzer_context.h"
#include "analysis/field_cursor.h"
#include "error/last_error.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "stream/readers.h"
#include "support/random.h"
#include "support/records.h"
#include "support/temp_files.h"

namespace zda {
namespace {

using test::Bytes;

class ReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::seam::ResetFaults(); }
  void TearDown() override {
    platform::seam::ResetFaults();
    SetByteOrder(ByteOrder::LITTLE);
  }

  InputFile& Open(const Bytes& bytes) {
    EXPECT_TRUE(file_.Open(dir_.Write("f.bin", bytes).c_str()));
    return file_;
  }

  test::TempDir dir_;
  InputFile file_;
};

TEST_F(ReadersTest, SlotsFollowTheSelectedByteOrder) {
  InputFile& file = Open({0x01, 0x02, 0x59, 0xA6, 0x6A, 0x95});
  std::uint16_t word = 0;
  std::uint32_t dword = 0;
  SetByteOrder(ByteOrder::LITTLE);
  EXPECT_EQ(byteOrderReaders.ReadU16(file, &word), 2);
  EXPECT_EQ(word, 0x0201);
  EXPECT_EQ(byteOrderReaders.ReadU32(file, &dword), 4);
  EXPECT_EQ(dword, 0x956AA659u);
  (void)file.Seek(0, platform::SEEK_FROM_START);  // the reads that follow check the position
  SetByteOrder(ByteOrder::BIG);
  EXPECT_EQ(byteOrderReaders.ReadU16(file, &word), 2);
  EXPECT_EQ(word, 0x0102);
  EXPECT_EQ(byteOrderReaders.ReadU32(file, &dword), 4);
  EXPECT_EQ(dword, 0x59A66A95u);
}

TEST_F(ReadersTest, WideFieldsInBothOrders) {
  InputFile& file = Open({0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 1, 2, 3});
  double value = 0;
  EXPECT_EQ(ReadF64BE(file, &value), 8);
  EXPECT_EQ(value, 1.0);
  std::uint8_t three[3] = {};
  EXPECT_EQ(ReadU24BE(file, three), 3);
  EXPECT_EQ(three[0], 3);
  EXPECT_EQ(three[2], 1);
  (void)file.Seek(0, platform::SEEK_FROM_START);  // the reads that follow check the position
  std::uint64_t wide = 0;
  EXPECT_EQ(ReadU64LE(file, &wide), 8);
  EXPECT_EQ(wide, 0xF03Full);
  EXPECT_EQ(ReadU24LE(file, three), 3);
  EXPECT_EQ(three[0], 1);
  (void)file.Seek(0, platform::SEEK_FROM_START);  // the reads that follow check the position
  EXPECT_EQ(ReadU64BE(file, &wide), 8);
  EXPECT_EQ(wide, 0x3FF0000000000000ull);
  (void)file.Seek(-8, platform::SEEK_FROM_CURRENT);  // the reads that follow check the position
  EXPECT_EQ(ReadF64LE(file, &value), 8);
  EXPECT_EQ(std::bit_cast<std::uint64_t>(value), 0xF03Full);
}

// With one byte left each reader reports the one byte it got; the doubles keep their old value.
TEST_F(ReadersTest, ShortReadsReportTheBytesObtained) {
  InputFile& file = Open({0xAB});
  struct Case {
    const char* name;
    int (*read)(InputFile&);
  };
  const Case cases[] = {
      {"U16LE",
       [](InputFile& f) {
         std::uint16_t v = 0;
         return ReadU16LE(f, &v);
       }},
      {"U16BE",
       [](InputFile& f) {
         std::uint16_t v = 0;
         return ReadU16BE(f, &v);
       }},
      {"U32LE",
       [](InputFile& f) {
         std::uint32_t v = 0;
         return ReadU32LE(f, &v);
       }},
      {"U32BE",
       [](InputFile& f) {
         std::uint32_t v = 0;
         return ReadU32BE(f, &v);
       }},
      {"U64BE",
       [](InputFile& f) {
         std::uint64_t v = 0;
         return ReadU64BE(f, &v);
       }},
      {"F64LE",
       [](InputFile& f) {
         double v = 7;
         const int r = ReadF64LE(f, &v);
         return v == 7 ? r : -9;
       }},
      {"F64BE",
       [](InputFile& f) {
         double v = 7;
         const int r = ReadF64BE(f, &v);
         return v == 7 ? r : -9;
       }},
  };
  for (const Case& c : cases) {
    (void)file.Seek(0, platform::SEEK_FROM_START);  // the reads that follow check the position
    EXPECT_EQ(c.read(file), 1) << c.name;
    EXPECT_EQ(c.read(file), 0) << c.name << " at the end";
  }
  std::uint16_t word = 0x1234;
  (void)file.Seek(0, platform::SEEK_FROM_START);  // the reads that follow check the position
  (void)ReadU16BE(file, &word);                   // only the position afterwards is checked
  EXPECT_EQ(word, 0xAB34) << "the byte that came is the high byte";
  word = 0x1234;
  (void)file.Seek(0, platform::SEEK_FROM_START);  // the reads that follow check the position
  (void)ReadU16LE(file, &word);                   // only the position afterwards is checked
  EXPECT_EQ(word, 0x12AB) << "the byte that came is the low byte";
}

TEST_F(ReadersTest, AReadErrorInsideAFieldFailsTheWholeReadAndNoOther) {
  InputFile& file = Open({1, 2, 3, 4, 5, 6, 7, 8});
  platform::seam::Counters().failReadAt = 1;
  std::uint32_t dword = 0;
  std::uint8_t byte = 0;
  EXPECT_EQ(ReadU32LE(file, &dword), -1);
  EXPECT_EQ(ReadU32BE(file, &dword), -1) << "first byte read, second fails";
  (void)file.Seek(2, platform::SEEK_FROM_START);  // the reads that follow check the position
  EXPECT_EQ(ReadU8(file, &byte), 1);
  EXPECT_EQ(byte, 3);
}

TEST_F(ReadersTest, SkipRegionWritesAnItemAndMovesPastIt) {
  InputFile& file = Open(Bytes(200, 0));
  SFStream stream;
  AnalyzerContext context;
  context.stream = &stream;
  (void)file.Seek(18, platform::SEEK_FROM_START);  // the reads that follow check the position
  EXPECT_TRUE(SkipRegion(context, file, "Unkown Data", 0).ok());
  EXPECT_EQ(stream.GetSize(), 0u);
  EXPECT_EQ(file.Tell(), 18);
  EXPECT_TRUE(SkipRegion(context, file, "Unkown Data", 100).ok());
  EXPECT_EQ(file.Tell(), 118);
  Bytes block(stream.GetSize());
  (void)stream.SetDirection(SF_DIR_READ);  // the stream is known to hold its chunk
  (void)stream.Read(static_cast<int>(block.size()), block.data());  // the bytes are compared below
  const auto items = test::ParseItems(block, record_format::BlockPart::STEP);
  ASSERT_TRUE(items && items->size() == 1);
  EXPECT_EQ((*items)[0].name, "Unkown Data");
  EXPECT_EQ((*items)[0].level, 14);
  EXPECT_EQ((*items)[0].offset, 18u);
  EXPECT_EQ((*items)[0].size, 100u);
  EXPECT_FALSE((*items)[0].valueKind);
  // A failing seek fails with code 5 after the whole item, naming where it was to go.
  (void)stream.SetDirection(SF_DIR_WRITE);  // the stream is known to hold its chunk
  platform::seam::Counters().failSeekAt = platform::seam::Counters().seekCount + 1;
  const Status failed = SkipRegion(context, file, "Unkown Data", 10);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.failure().code, PLUGIN_ERR_FILE_READ);
  EXPECT_EQ(failed.failure().table, MessageTable::PLUGIN);
  EXPECT_EQ(failed.failure().reason.id, ReasonId::SEEK_FAILED);
  EXPECT_EQ(failed.failure().reason.offset, 128u);
  context.stream = nullptr;
}

// The read-ahead file object gives exactly what unbuffered calls on the handle give, for a
// random mix of reads and seeks (past the end and before the start included), with and without
// a read error at a fixed file offset; and so does a block cut to the size of a small file.
// Reads of up to 8 bytes walk on through a block, short skips reach past its end.
TEST_F(ReadersTest, ReadAheadMatchesUnbufferedCalls) {
  struct Case {
    std::size_t fileSize;
    std::int64_t faultAt;
  };
  for (const Case& c : {Case{200000, -1}, Case{200000, 70000}, Case{200000, 199999}, Case{5000, -1},
                        Case{5000, 4000}}) {
    Bytes content(c.fileSize);
    for (std::size_t i = 0; i < content.size(); ++i) {
      content[i] = static_cast<std::uint8_t>(i * 31);
    }
    const std::string path = dir_.Write("file.bin", content);
    const std::int64_t faultAt = c.faultAt;
    test::Random random(static_cast<std::uint32_t>(faultAt + 2));
    InputFile buffered;
    ASSERT_TRUE(buffered.Open(path.c_str()));
    buffered.LimitReadAhead(static_cast<std::int64_t>(c.fileSize));
    const int raw = platform::OpenForReading(path.c_str());
    ASSERT_GE(raw, 0);
    platform::seam::Counters().failReadAt = faultAt;
    for (int step = 0; step < 20000; ++step) {
      const unsigned pick = random() % 10;
      if (pick < 7) {
        const unsigned count = pick < 5 ? 1 + random() % 8 : random() % 40000;
        Bytes a(count + 1), b(count + 1);
        const int expected = platform::ReadHandle(raw, b.data(), count);
        ASSERT_EQ(buffered.Read(a.data(), count), expected) << step;
        if (expected > 0) {
          ASSERT_TRUE(std::equal(b.begin(), b.begin() + expected, a.begin()));
        }
      } else if (pick == 7) {
        // A short skip forward, as the run-length walk makes past a packet's data; from the
        // end of a block it leaves the position beyond what was read.
        const std::int64_t offset = 1 + random() % 700;
        ASSERT_EQ(buffered.Seek(offset, platform::SEEK_FROM_CURRENT),
                  platform::SeekHandle(raw, offset, platform::SEEK_FROM_CURRENT))
            << step;
      } else {
        const int origin = static_cast<int>(random() % 3);
        const auto size = static_cast<std::int64_t>(c.fileSize);
        const std::int64_t offset =
            static_cast<std::int64_t>(random()) % (size + size / 3) - size / 6;
        ASSERT_EQ(buffered.Seek(offset, origin), platform::SeekHandle(raw, offset, origin)) << step;
      }
      ASSERT_EQ(buffered.Tell(), platform::TellHandle(raw)) << step;
    }
    platform::CloseFile(raw);
  }
}

TEST_F(ReadersTest, InjectedSeekFaultFailsThatSeekOnly) {
  InputFile& file = Open(Bytes(10, 1));
  platform::seam::Counters().failSeekAt = platform::seam::Counters().seekCount + 2;
  EXPECT_EQ(file.Seek(3, platform::SEEK_FROM_START), 3);
  EXPECT_EQ(file.Seek(5, platform::SEEK_FROM_START), -1);
  EXPECT_EQ(file.Tell(), 3);
  EXPECT_EQ(file.Seek(5, platform::SEEK_FROM_START), 5);
}

}  // namespace
}  // namespace zda
