// The block's reader on its own: the bounds at the very end of a block, and each rule of which
// record may follow which, for a whole block and for the records one step writes. zda-dump's
// decoder tests show the same rules through its messages; these show the reader's own answer,
// where it stops and how many records it handed over before.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "format/record_reader.h"
#include "support/block_builder.h"

namespace zda::record_format {

// Problems by name in failure output (found by argument-dependent lookup, so outside the
// anonymous namespace).
static void PrintTo(Problem problem, std::ostream* out) {
  static const char* const names[] = {"NONE",         "EMPTY_BLOCK",        "CUT_TAG",
                                      "CUT_PAYLOAD",  "UNKNOWN_TYPE",       "WRONG_LENGTH",
                                      "NO_FILE_NAME", "EXTRA_FILE_NAME",    "NO_ITEM",
                                      "OUT_OF_PLACE", "OFFSET_WITHOUT_SIZE"};
  *out << names[static_cast<std::size_t>(problem)];
}

namespace {

using test::BlockBuilder;
using test::Bytes;

constexpr BlockPart WHOLE = BlockPart::WHOLE;
constexpr BlockPart STEP = BlockPart::STEP;

BlockBuilder File() {
  return BlockBuilder().Name("a.tga", 0);  // 7 bytes
}

Bytes Cut(const Bytes& bytes, std::size_t drop) {
  return Bytes(bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(drop));
}

struct Row {
  const char* label;
  BlockPart part;
  Bytes block;
  Problem problem;
  std::size_t at;       // where the reading stopped (ignored for NONE)
  std::size_t visited;  // records handed over before it stopped
  std::size_t limit = 0;
  std::string item = "";  // the item a problem names
};

std::vector<Row> Rows() {
  const Bytes longName = BlockBuilder().Name(std::string(255, 'n'), 0);  // 257 bytes
  const BlockBuilder field = File().Field("F", 0, {1});                  // 7 + 18 bytes
  return {
      // Bounds at the end of the block.
      {"a payload that ends with the block", WHOLE, File(), Problem::NONE, 0, 1},
      {"a 255-byte payload that ends with the block", WHOLE, longName, Problem::NONE, 0, 1},
      {"an empty payload last", WHOLE, File().LevelMark(1), Problem::NONE, 0, 2},
      {"one byte of a tag word", WHOLE, Cut(File().LevelMark(1), 1), Problem::CUT_TAG, 7, 1},
      {"a payload one byte short", WHOLE, Cut(File(), 1), Problem::CUT_PAYLOAD, 0, 0, 4},
      {"a 255-byte payload one byte short", WHOLE, Cut(longName, 1), Problem::CUT_PAYLOAD, 0, 0,
       254},
      {"a tag word with nothing after it", WHOLE, Cut(File().Name("x", 14), 1),
       Problem::CUT_PAYLOAD, 7, 1, 0},
      {"an empty whole block", WHOLE, {}, Problem::EMPTY_BLOCK, 0, 0},
      {"no records of a step", STEP, {}, Problem::NONE, 0, 0},
      // Types and lengths.
      {"a type the plug-in never writes", WHOLE, File().Record(0xCF, {}), Problem::UNKNOWN_TYPE, 7,
       1},
      {"a 64-bit offset of 4 bytes", WHOLE, File().Name("x", 14).Record(OFFSET64, Bytes(4)),
       Problem::WRONG_LENGTH, 10, 2, 8},
      // The file name.
      {"a whole block opening with a field", WHOLE, BlockBuilder().Item("x", 14, 0, 1),
       Problem::NO_FILE_NAME, 0, 0},
      {"a whole block opening with a level mark", WHOLE, BlockBuilder().LevelMark(0),
       Problem::NO_FILE_NAME, 0, 0},
      {"a second name at level 0", WHOLE, File().Name("b.tga", 0), Problem::EXTRA_FILE_NAME, 7, 1},
      {"a step opening with a field", STEP, BlockBuilder().Item("x", 14, 0, 1), Problem::NONE, 0,
       3},
      {"a step writing a name at level 0", STEP, BlockBuilder().Name("a.tga", 0),
       Problem::EXTRA_FILE_NAME, 0, 0},
      {"a step opening with an offset", STEP, BlockBuilder().Offset(0), Problem::NO_ITEM, 0, 0},
      // The parts of an item.
      {"a text after a level mark", WHOLE, BlockBuilder(field).LevelMark(1).Detail("d"),
       Problem::NO_ITEM, 27, 6},
      {"texts anywhere in an item", WHOLE,
       File().Name("x", 14).Description("d").Detail("e").Name("y", 14).Offset(0).Size(1).Detail(
           "f"),
       Problem::NONE, 0, 8},
      {"a 64-bit offset with its size", WHOLE, File().Name("x", 14).Offset64(1).Size(1),
       Problem::NONE, 0, 4},
      {"a second offset", WHOLE, File().Name("x", 14).Offset(0).Offset64(0), Problem::OUT_OF_PLACE,
       16, 3, 0, "x"},
      {"an offset after a text", WHOLE, File().Name("x", 14).Detail("d").Offset(0),
       Problem::OUT_OF_PLACE, 13, 3, 0, "x"},
      {"a size without an offset", WHOLE, File().Name("x", 14).Size(1), Problem::OUT_OF_PLACE, 10,
       2, 0, "x"},
      {"a second size", WHOLE, BlockBuilder(field).Size(1), Problem::OUT_OF_PLACE, 25, 5, 0, "F"},
      {"a value without a size", WHOLE, File().Name("x", 14).Offset(0).Value(0x2F, {1}),
       Problem::OUT_OF_PLACE, 16, 3, 0, "x"},
      {"a second value", WHOLE, BlockBuilder(field).Value(0x3F, {1}), Problem::OUT_OF_PLACE, 25, 5,
       0, "F"},
      {"a value after a text", WHOLE, File().Item("x", 14, 0, 1).Description("d").Value(0x2F, {1}),
       Problem::OUT_OF_PLACE, 25, 5, 0, "x"},
      {"an offset without a size, then a name", WHOLE,
       File().Name("x", 14).Offset(0).Description("d").Name("y", 14), Problem::OFFSET_WITHOUT_SIZE,
       19, 4, 0, "x"},
      {"an offset without a size, then a level mark", WHOLE,
       File().Name("x", 14).Offset(0).LevelMark(1), Problem::OFFSET_WITHOUT_SIZE, 16, 3, 0, "x"},
      {"an offset without a size at the end", WHOLE, File().Name("x", 14).Offset(0),
       Problem::OFFSET_WITHOUT_SIZE, 16, 3, 0, "x"},
  };
}

TEST(RecordReaderTest, StopsAtTheFirstRecordOutOfBoundsOrOutOfPlace) {
  for (const Row& row : Rows()) {
    SCOPED_TRACE(row.label);
    std::size_t visited = 0;
    const ReadOutcome outcome = ReadRecords(row.block, row.part, [&](const Record&) { ++visited; });
    EXPECT_EQ(outcome.problem, row.problem);
    EXPECT_EQ(visited, row.visited);
    if (outcome.ok()) continue;
    EXPECT_EQ(outcome.at, row.at);
    EXPECT_EQ(outcome.limit, row.limit);
    EXPECT_EQ(std::string(outcome.item.begin(), outcome.item.end()), row.item);
  }
}

// A record that runs past the end is never taken: the cursor stays on it, and its payload is
// not handed out (each block is a copy of exactly its length, for the sanitizers).
TEST(RecordReaderTest, CursorStaysOnARecordThatRunsPastTheEnd) {
  const Bytes block = Cut(File().Name("x", 14), 1);
  RecordCursor cursor(block);
  Record record;
  ReadOutcome outcome;
  ASSERT_TRUE(cursor.Read(record, outcome));
  EXPECT_EQ(record.kind, RecordKind::NAME);
  EXPECT_EQ(record.payload.size(), 5u);
  EXPECT_FALSE(cursor.Read(record, outcome));
  EXPECT_EQ(cursor.Offset(), 7u);
  EXPECT_FALSE(cursor.AtEnd());
  EXPECT_EQ(outcome.length, 1u);
  EXPECT_EQ(record.at, 0u);  // the record before, untouched
}

}  // namespace
}  // namespace zda::record_format
