// The host's block decoder: records to a nested item tree, and every malformed block reported
// at the record that breaks it, without reading past the end.
#include <gtest/gtest.h>

#include "host/model/block_decoder.h"
#include "support/block_builder.h"

namespace zda::dump {
namespace {

using test::BlockBuilder;
using test::Bytes;

DecodedBlock Decode(const Bytes& block) {
  return DecodeBlock(block);
}

// Lists one level of the tree only, so a nested group needs its own call. A level mark is shown as
// "|" so that its place among its siblings can be checked too.
std::vector<std::string> Names(const std::vector<Item>& items) {
  std::vector<std::string> names;
  for (const Item& item : items) names.push_back(item.levelMark ? "|" : item.name);
  return names;
}

// The start of a TGA block: file name, header group with a field and a sub-group, a level mark,
// then a field with a 64-bit offset at the file's top level and a title with its fields.
BlockBuilder TgaLikeBlock() {
  BlockBuilder block;
  // A name at level 14 goes under the innermost title still open. The level mark closes both the
  // header and its sub-group, which is why "Image ID" ends up directly under the file name and not
  // inside "Image Specification".
  block.Name("a.tga", 0)
      .Item("TGA File Header", 1, 0, 18)
      .Field("Image Type", 2, {0x02})
      .Description("Uncompressed, RGB images")
      .Item("Image Specification", 2, 8, 10)
      .Field("Image Width", 12, {0x80, 0x02}, 0x8F)
      .Field("Image Descriptor", 17, {0x28})
      .Detail("number of attribute bits associated with each = 8")
      .Detail("Origin in upper left-hand corner")
      .LevelMark(1)
      .Name("Image ID", 14)
      .Offset64(18)
      .Size(3)
      .Value(0x3F, {'a', 'b', 'c'})
      .Name("Developer Fields", 1)
      .Field("Number of Tags", 21, {0x00, 0x00});
  return block;
}

TEST(HostBlockDecoderTest, NestsItemsByLevelAndClosesThemAtALevelMark) {
  const DecodedBlock decoded = Decode(TgaLikeBlock());
  // The streamed message is evaluated only when the assertion fails, so the empty error is not
  // dereferenced for a good block.
  ASSERT_FALSE(decoded.error) << decoded.error->message;
  // Must stop the test here, since items[0] is read next.
  ASSERT_EQ(decoded.items.size(), 1u);
  const Item& file = decoded.items[0];
  EXPECT_EQ(file.name, "a.tga");
  EXPECT_EQ(file.level, 0);
  EXPECT_FALSE(file.offset);
  EXPECT_EQ(Names(file.children),
            (std::vector<std::string>{"TGA File Header", "|", "Image ID", "Developer Fields"}));
  const Item& header = file.children[0];
  EXPECT_EQ(Names(header.children),
            (std::vector<std::string>{"Image Type", "Image Specification"}));
  EXPECT_EQ(Names(header.children[1].children),
            (std::vector<std::string>{"Image Width", "Image Descriptor"}));
  // The mark is an item in its own right and keeps the level it was written with, here 1, the
  // level of the group it closes.
  EXPECT_EQ(file.children[1].level, 1);
  EXPECT_EQ(Names(file.children[3].children), (std::vector<std::string>{"Number of Tags"}));
}

TEST(HostBlockDecoderTest, KeepsOffsetsSizesValuesAndTextsOfEachItem) {
  const DecodedBlock decoded = Decode(TgaLikeBlock());
  ASSERT_FALSE(decoded.error);
  const Item& file = decoded.items[0];
  const Item& imageType = file.children[0].children[0];
  // Offset and size are optional, so these comparisons fail both for a wrong number and for an
  // absent one.
  EXPECT_EQ(imageType.offset, 2u);
  EXPECT_EQ(imageType.size, 1u);
  ASSERT_EQ(imageType.texts.size(), 1u);
  EXPECT_EQ(imageType.texts[0].kind, TextKind::DESCRIPTION);
  EXPECT_EQ(imageType.texts[0].bytes, "Uncompressed, RGB images");

  const Item& width = file.children[0].children[1].children[0];
  ASSERT_TRUE(width.value);
  EXPECT_EQ(width.value->kind, record_format::ValueKind::WORD);
  // The lowest byte comes first: 0x80, 0x02 reads as 0x0280, which is 640.
  EXPECT_EQ(ValueNumber(*width.value), 640u);

  const Item& descriptor = file.children[0].children[1].children[1];
  ASSERT_EQ(descriptor.texts.size(), 2u);
  EXPECT_EQ(descriptor.texts[1].kind, TextKind::DETAIL);

  const Item& imageId = file.children[2];
  // The flag records which form of offset record was used; the number 18 reads the same in either
  // form.
  EXPECT_TRUE(imageId.wideOffset);
  EXPECT_EQ(imageId.offset, 18u);
  EXPECT_EQ(imageId.value->kind, record_format::ValueKind::TEXT);
  EXPECT_EQ(imageId.value->bytes, "abc");

  // A title has a name and nothing else. Its offset and size have to stay absent, because a zero
  // would read as a real position at the start of the file.
  const Item& title = file.children[3];
  EXPECT_FALSE(title.offset);
  EXPECT_FALSE(title.size);
}

// The worked example of the record format: the TGA image width 640 at offset 12.
TEST(HostBlockDecoderTest, ReadsTheRecordBytesOfAValuedItem) {
  // A record is one byte with the payload's length, one type byte, then the payload. The length
  // leaves out those first two bytes: 0x05 counts only "a.tga", so the record takes 7 bytes. For a
  // name the low four bits of the type are the level: 0x50 gives 0, 0x5E gives 14.
  const Bytes block = {
      0x05, 0x50, 'a',  '.',  't',  'g',  'a',                                // file name, level 0
      0x0B, 0x5E, 'I',  'm',  'a',  'g',  'e', ' ', 'W', 'i', 'd', 't', 'h',  // name, level 14
      0x04, 0x0F, 0x0C, 0x00, 0x00, 0x00,                                     // offset 12
      0x04, 0x1F, 0x02, 0x00, 0x00, 0x00,                                     // size 2
      0x02, 0x8F, 0x80, 0x02,  // value of kind 3: 640
  };
  const DecodedBlock decoded = Decode(block);
  ASSERT_FALSE(decoded.error);
  const Item& width = decoded.items[0].children.at(0);
  EXPECT_EQ(width.name, "Image Width");
  EXPECT_EQ(width.level, 14);
  // An item is placed by its name record, which follows the 7 bytes of the file name, and not by
  // its offset record at 20.
  EXPECT_EQ(width.blockOffset, 7u);
  EXPECT_EQ(ValueNumber(*width.value), 640u);
}

TEST(HostBlockDecoderTest, ReadsNumbersOnlyFromIntegerKindsOfWholeWidths) {
  struct Row {
    const char* label;
    int kind;
    std::string bytes;
    std::optional<std::uint64_t> number;
  };
  // Strings holding zero bytes are built with an explicit length, as they would otherwise end at
  // the first zero. The eight-byte row sets the top bit, so a signed or 32-bit reading would show.
  const Row rows[] = {
      {"one byte", 0, "\x0F", 15},
      {"two bytes kind 3", 3, std::string("\x80\x02", 2), 640},
      {"four bytes", 0, std::string("\x95\x6A\xA6\x59", 4), 0x59A66A95},
      {"eight bytes", 0, std::string("\x01\0\0\0\0\0\0\x80", 8), 0x8000000000000001},
      {"three bytes", 0, std::string("\x01\x02\x03", 3), std::nullopt},
      {"character data", 1, "ab", std::nullopt},
      {"kind 2", 2, "ab", std::nullopt},
      {"empty", 0, "", std::nullopt},
  };
  for (const Row& row : rows) {
    // Comparing optionals keeps "no number" apart from the number 0: three bytes, or an empty
    // value, must give nullopt.
    EXPECT_EQ(ValueNumber(ItemValue{static_cast<record_format::ValueKind>(row.kind), row.bytes}),
              row.number)
        << row.label;
  }
}

struct MalformedRow {
  const char* label;
  Bytes block;
  std::size_t errorAt;      // block offset of the record reported
  std::size_t itemsBefore;  // items decoded under the file name before it
};

BlockBuilder FileName() {
  BlockBuilder block;
  block.Name("a.tga", 0);  // 7 bytes
  return block;
}

std::vector<MalformedRow> MalformedRows() {
  const Bytes start = FileName();
  // Puts the records after a fresh copy of the 7-byte file name, so an expected position is 7 plus
  // the position within the tail.
  auto with = [&](const Bytes& tail) {
    Bytes block = start;
    block.insert(block.end(), tail.begin(), tail.end());
    return block;
  };
  // Name 3, offset 6, size 6 and value 3 bytes. After the file name the next record therefore
  // starts at 25, and one behind a further 2-byte level mark at 27.
  const BlockBuilder field = BlockBuilder().Field("F", 0, {1});  // 18 bytes
  // The item in progress counts as decoded. For "size before offset" the name takes bytes 7 to 9,
  // the size at 10 is reported, and "F" is the one item. An offset lacking its size is reported
  // where the size should have stood, at 7 + 3 + 6 = 16, whether a name or the end of the block is
  // found there.
  return {
      {"empty block", {}, 0, 0},
      {"tag word cut off", with({0x01}), 7, 0},
      {"payload past the end", with({0x05, 0x5E, 'a', 'b'}), 7, 0},
      {"name runs past the end by one byte", {0x06, 0x50, 'a', '.', 't', 'g', 'a'}, 0, 0},
      {"offset of 3 bytes", with({0x03, 0x0F, 0, 0, 0}), 7, 0},
      {"64-bit offset of 4 bytes", with(BlockBuilder().Name("F", 14).Record(0xBF, {0, 0, 0, 0})),
       10, 1},
      {"size of 8 bytes", with(BlockBuilder().Name("F", 14).Offset(0).Record(0x1F, Bytes(8))), 16,
       1},
      {"level mark with a payload", with({0x01, 0xE1, 0x00}), 7, 0},
      {"unknown type byte", with(BlockBuilder().Name("F", 14).Record(0xCF, {})), 10, 1},
      {"value type with a level in its low bits", with({0x01, 0x2E, 0x00}), 7, 0},
      {"first record not a name", BlockBuilder().Offset(0).Name("a.tga", 0), 0, 0},
      {"first name not at level 0", BlockBuilder().Name("a.tga", 1), 0, 0},
      {"second file name", with(BlockBuilder().Name("b.tga", 0)), 7, 0},
      {"size before offset", with(BlockBuilder().Name("F", 14).Size(1)), 10, 1},
      {"value without a size", with(BlockBuilder().Name("F", 14).Offset(0).Value(0x2F, {1})), 16,
       1},
      {"second value", with(BlockBuilder(field).Value(0x2F, {1})), 25, 1},
      {"offset after a text", with(BlockBuilder().Name("F", 14).Description("d").Offset(0)), 13, 1},
      {"text after a level mark", with(BlockBuilder(field).LevelMark(1).Description("d")), 27, 2},
      {"offset without a size, then a name",
       with(BlockBuilder().Name("F", 14).Offset(0).Name("G", 14)), 16, 1},
      {"offset without a size at the end", with(BlockBuilder().Name("F", 14).Offset(0)), 16, 1},
  };
}

TEST(HostBlockDecoderTest, ReportsEveryMalformedBlockAtTheRecordThatBreaksIt) {
  for (const MalformedRow& row : MalformedRows()) {
    const DecodedBlock decoded = Decode(row.block);
    ASSERT_TRUE(decoded.error) << row.label;
    EXPECT_EQ(decoded.error->blockOffset, row.errorAt)
        << row.label << ": " << decoded.error->message;
    EXPECT_FALSE(decoded.error->message.empty()) << row.label;
    // When the file name itself is rejected there is no root item, so the count is 0 without
    // touching items[0].
    const std::size_t items = decoded.items.empty() ? 0 : decoded.items[0].children.size();
    EXPECT_EQ(items, row.itemsBefore) << row.label;
  }
}

// Every prefix of a good block is reported unless it ends after a whole record that completes an
// item's shape (anything but an offset, which needs its size); and none is read past its end
// (each prefix is a copy of exactly its length).
TEST(HostBlockDecoderTest, ReportsEveryTruncationOfAGoodBlock) {
  const Bytes good = TgaLikeBlock();
  // One entry for each prefix length from 0 to the whole block. Entry 0 stays false because an
  // empty block is an error.
  std::vector<bool> acceptable(good.size() + 1, false);
  // Steps from record to record by two bytes plus the payload length. The first step goes from 0
  // to 7, which marks the 7-byte prefix, the file name alone, as acceptable.
  for (std::size_t at = 0; at < good.size(); at += 2u + good[at]) {
    // The 32-bit and the 64-bit offset record; a prefix ending after either one still lacks the
    // size.
    const bool offset = good[at + 1] == 0x0F || good[at + 1] == 0xBF;
    acceptable[at + 2 + good[at]] = !offset;
  }
  for (std::size_t length = 0; length <= good.size(); ++length) {
    const Bytes prefix(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(length));
    const DecodedBlock decoded = Decode(prefix);
    EXPECT_EQ(!decoded.error, acceptable[length]) << "prefix of " << length << " bytes";
    if (decoded.error) {
      // Equality is allowed: a missing size is noticed only at the end, so its position is the
      // prefix length itself.
      EXPECT_LE(decoded.error->blockOffset, length);
    }
  }
}

}  // namespace
}  // namespace zda::dump

namespace zda::dump {
namespace {

// The number of texts shows whether an item was handed over only after its texts had been
// gathered.
struct Visit {
  std::string name;  // "|" for a level mark
  int depth;
  std::size_t texts;
  bool operator==(const Visit&) const = default;
};

std::vector<Visit> Walk(const Bytes& block, std::optional<DecodeError>* error) {
  std::vector<Visit> visits;
  *error = WalkBlock(block, [&](const Item& item, int depth) {
    // The walk conveys nesting through the depth alone, so an item arrives without children.
    EXPECT_TRUE(item.children.empty());
    visits.push_back({item.levelMark ? "|" : item.name, depth, item.texts.size()});
  });
  return visits;
}

TEST(HostBlockDecoderTest, WalkHandsOverEachItemWholeInBlockOrderWithItsDepth) {
  std::optional<DecodeError> error;
  const std::vector<Visit> visits = Walk(TgaLikeBlock(), &error);
  EXPECT_FALSE(error);
  // Depth counts the enclosing items and is not the level in the record: "Image ID" is written at
  // level 14 but has depth 1.
  const std::vector<Visit> expected = {
      {"a.tga", 0, 0},
      {"TGA File Header", 1, 0},
      {"Image Type", 2, 1},
      {"Image Specification", 2, 0},
      {"Image Width", 3, 0},
      {"Image Descriptor", 3, 2},
      {"|", 1, 0},
      {"Image ID", 1, 0},
      {"Developer Fields", 1, 0},
      {"Number of Tags", 2, 0},
  };
  EXPECT_EQ(visits, expected);
}

TEST(HostBlockDecoderTest, WalkHandsOverTheItemInProgressBeforeItStops) {
  Bytes block = BlockBuilder().Name("a.tga", 0).Name("Width", 14).Offset(12).Description("d");
  // Taken before the append, so it is where the faulty record will start: 7 + 7 + 6 + 3 = 23.
  const std::size_t secondOffset = block.size();
  const Bytes offset = BlockBuilder().Offset(13);
  block.insert(block.end(), offset.begin(), offset.end());
  std::optional<DecodeError> error;
  // "Width" arrives with its one text although the record after it is rejected; an item cut short
  // by an error is still handed over.
  EXPECT_EQ(Walk(block, &error), (std::vector<Visit>{{"a.tga", 0, 0}, {"Width", 1, 1}}));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->blockOffset, secondOffset);
  // Here the block simply ends after the offset, at 7 + 7 + 6 = 20 bytes. Walk overwrites the
  // error, so nothing of the first run remains.
  block = BlockBuilder().Name("a.tga", 0).Name("Width", 14).Offset(12);
  EXPECT_EQ(Walk(block, &error), (std::vector<Visit>{{"a.tga", 0, 0}, {"Width", 1, 0}}));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->blockOffset, block.size());  // an offset without a size, found at the end
}

}  // namespace
}  // namespace zda::dump
