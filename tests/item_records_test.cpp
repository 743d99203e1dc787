// The record encoding of the analysed-data block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error/last_error.h"
#include "platform/allocation.h"
#include "platform/fault_seam.h"
#include "stream/item_records.h"

namespace zda {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Checks, byte for byte, what the Emit functions append to an SFStream. A record is a length byte,
// a type byte and then the payload, with numbers stored low byte first; an item is a name, an
// offset, a size and, if there is one, a value record. Most tests emit into a fresh stream and
// then call Contents, which turns the stream to reading, so nothing can be emitted after it. The
// last tests make a record fail and check the return value, the stream's code and what stays
// stored.
Bytes Contents(SFStream& stream) {
  Bytes out(stream.GetSize());
  (void)stream.SetDirection(SF_DIR_READ);  // the stream is known to hold its chunk
  (void)stream.Read(static_cast<int>(out.size()), out.data());  // the bytes are compared below
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Adds no terminating NUL, as the records carry none: the length byte alone ends a text.
Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

TEST(ItemRecordsTest, ImageWidthOfATgaHeader) {
  SFStream stream;
  EXPECT_GT(EmitItem16K3(stream, "Image Width", LEVEL_FIELD, 12, 640), 0);
  EXPECT_EQ(Contents(stream), Concat({{0x0B, 0x5E},
                                      Text("Image Width"),                   // name, level 14
                                      {0x04, 0x0F, 0x0C, 0x00, 0x00, 0x00},  // offset 12
                                      {0x04, 0x1F, 0x02, 0x00, 0x00, 0x00},  // size 2
                                      {0x02, 0x8F, 0x80, 0x02}}));           // kind 3, 640
}

TEST(ItemRecordsTest, WidthOfASunRasterHeader) {
  SFStream stream;
  EXPECT_GT(EmitItem32(stream, "Width", LEVEL_FIELD, 4, 640), 0);
  // The same 640 now takes four bytes, 80 02 00 00, under type 0x2F, which is kind 0.
  EXPECT_EQ(Contents(stream), Concat({{0x05, 0x5E},
                                      Text("Width"),
                                      {0x04, 0x0F, 0x04, 0x00, 0x00, 0x00},
                                      {0x04, 0x1F, 0x04, 0x00, 0x00, 0x00},
                                      {0x04, 0x2F, 0x80, 0x02, 0x00, 0x00}}));
}

TEST(ItemRecordsTest, SingleRecords) {
  struct Case {
    const char* label;
    int (*emit)(SFStream&);
    // The payload's length plus the two leading bytes: "a.tga" gives 5 + 2 = 7. Zero means nothing
    // was written, which is no failure.
    int result;
    Bytes bytes;
  };
  // A name's type byte is 0x50 plus the low four bits of its level, so 17 (0x11) gives 0x51.
  const Case cases[] = {
      {"file name", [](SFStream& s) { return EmitFileName(s, "a.tga"); }, 7,
       Concat({{0x05, 0x50}, Text("a.tga")})},
      {"level mark 1", [](SFStream& s) { return EmitLevelMark(s, 1); }, 2, {0x00, 0xE1}},
      {"empty name at 14", [](SFStream& s) { return EmitName(s, "", 14); }, 2, {0x00, 0x5E}},
      {"level 17 keeps its low bits",
       [](SFStream& s) { return EmitName(s, "x", 17); },
       3,
       {0x01, 0x51, 'x'}},
      {"64-bit offset",
       [](SFStream& s) { return EmitOffset64(s, 0x0102030405060708ull); },
       10,
       {0x08, 0xBF, 8, 7, 6, 5, 4, 3, 2, 1}},
      {"size", [](SFStream& s) { return EmitSize(s, 300); }, 6, {0x04, 0x1F, 0x2C, 0x01, 0, 0}},
      {"kind 7 is kind 0",
       [](SFStream& s) { return EmitValue(s, 1, "z", 7); },
       3,
       {0x01, 0x2F, 'z'}},
      {"null value writes nothing", [](SFStream& s) { return EmitValue(s, 5, nullptr, 1); }, 0, {}},
      {"description",
       [](SFStream& s) { return EmitDescription(s, "ab"); },
       4,
       {0x02, 0x6F, 'a', 'b'}},
      {"detail", [](SFStream& s) { return EmitDetail(s, "c"); }, 3, {0x01, 0x7F, 'c'}},
  };
  for (const Case& c : cases) {
    SFStream stream;
    EXPECT_EQ(c.emit(stream), c.result) << c.label;
    EXPECT_EQ(Contents(stream), c.bytes) << c.label;
  }
}

TEST(ItemRecordsTest, ValueKindsSelectTheirTypeBytes) {
  // The step from 0x4F to 0x8F passes over 0x5, 0x6 and 0x7, which mark names, descriptions and
  // details. Kinds outside 0 to 5 fall back to 0x2F.
  const std::uint8_t expected[] = {0x2F, 0x3F, 0x4F, 0x8F, 0x9F, 0xAF, 0x2F, 0x2F};
  for (int kind = 0; kind < 8; ++kind) EXPECT_EQ(ValueTypeByte(kind), expected[kind]) << kind;
  EXPECT_EQ(ValueTypeByte(-1), 0x2F);
}

TEST(ItemRecordsTest, LongValuesAndTextsAreClippedTo255) {
  SFStream stream;
  const std::string long300(300, 'q');
  EXPECT_GT(EmitItem(stream, "v", LEVEL_FIELD, 0, 300, long300.data(), VALUE_KIND_TEXT), 0);
  EXPECT_EQ(EmitDetail(stream, long300.c_str()), 257);
  const Bytes bytes = Contents(stream);
  // The value record starts after the name "v" (2 + 1 bytes), the offset (6) and the size (6), at
  // byte 15.
  const std::size_t value = 3 + 6 + 6;
  // The size record keeps the full 300 (0x012C) although only 255 bytes of the value are stored,
  // so a reader can tell that it was clipped.
  EXPECT_EQ(Bytes(bytes.begin() + 9, bytes.begin() + 15), (Bytes{0x04, 0x1F, 0x2C, 0x01, 0, 0}));
  EXPECT_EQ(bytes[value], 0xFF);
  EXPECT_EQ(bytes[value + 1], 0x3F);
  // 15 + 2 + 255 = 272, and the detail's own 257 bytes bring the stream to 529.
  const std::size_t detail = value + 2 + 255;
  EXPECT_EQ(bytes[detail], 0xFF);
  EXPECT_EQ(bytes[detail + 1], 0x7F);
  EXPECT_EQ(bytes.size(), detail + 2 + 255);
}

TEST(ItemRecordsTest, LongNamesAreCutSoTheLengthByteMatches) {
  SFStream stream;
  const std::string name(300, 'n');
  // One byte cannot hold 300; its low byte would be 44, and a reader would take the rest of the
  // name for records.
  EXPECT_EQ(EmitFileName(stream, name.c_str()), 257);
  const Bytes bytes = Contents(stream);
  EXPECT_EQ(bytes.size(), 257u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0x50);
}

TEST(ItemRecordsTest, ItemWithoutValueHasThreeRecords) {
  SFStream stream;
  EXPECT_GT(EmitItem(stream, "Image Data(RAW data)", LEVEL_FIELD, 18, 100, nullptr, 0), 0);
  // The name record takes 2 + 20 bytes, offset and size 6 each. A null value adds no record, yet
  // the size of 100 is still written.
  EXPECT_EQ(Contents(stream).size(), 2u + 20 + 6 + 6);
}

// A stream in the read direction refuses the first record: -1 and code 2.
TEST(ItemRecordsTest, RefusedRecordFailsTheItem) {
  SFStream stream;
  (void)stream.SetDirection(SF_DIR_READ);  // the stream is known to hold its chunk
  EXPECT_EQ(EmitItem8(stream, "x", LEVEL_FIELD, 0, 1), -1);
  EXPECT_EQ(stream.Code(), SF_ERR_DIRECTION);
  EXPECT_EQ(EmitLevelMark(stream, 1), -1);
  EXPECT_EQ(EmitOffset64(stream, 1), -1);
}

// When the value record cannot be stored, the name, offset and size records stay.
TEST(ItemRecordsTest, FailedValueLeavesTheEarlierRecords) {
  platform::seam::FailAllocationAt(0);
  SFStream stream;
  // The name "x" (3), offset (6) and size (6) take 15 bytes, so this filler makes them end exactly
  // at 2000, where the first chunk is full.
  const Bytes filler(2000 - 15, 0);
  ASSERT_EQ(stream.Write(static_cast<int>(filler.size()), filler.data()), 1985);
  // Armed only now, so that neither the stream's first chunk nor the filler uses up the failure.
  platform::seam::FailAllocationAt(1);  // the chunk the value record needs
  EXPECT_EQ(EmitItem16(stream, "x", LEVEL_FIELD, 0, 5), -1);
  platform::seam::FailAllocationAt(0);
  // 1985 + 15: the three earlier records are not rolled back, so a caller that gets -1 may still
  // have a partial item in the stream.
  EXPECT_EQ(stream.GetSize(), 2000u);
  EXPECT_EQ(stream.Code(), SF_ERR_ALLOCATION);
}

}  // namespace
}  // namespace zda
