// Reads the records of an analysed-data block back: a cursor that checks every record against the
// end of the block, and the one statement of which record may follow which. zda-dump's decoder,
// the tests' helpers, the block checks and the fuzz targets all read blocks through here. Records
// are spans into the block and the order is a handful of flags, so reading allocates nothing: the
// fuzz targets walk blocks of tens of thousands of items for every input. Like record_format.h,
// this header includes nothing else of the project.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "format/record_format.h"

namespace zda::record_format {

// What a record is, by its type byte. GCC before 13 takes an enumerator of a scoped enum for a
// shadow of the type constant of the same name, though it is only ever named RecordKind::...
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
enum class RecordKind : std::uint8_t {
  NAME,
  LEVEL_MARK,
  OFFSET,
  OFFSET64,
  SIZE,
  VALUE,
  DESCRIPTION,
  DETAIL,
  UNKNOWN,  // a type the plug-in never writes
};
#pragma GCC diagnostic pop

[[nodiscard]] constexpr RecordKind KindOf(std::uint8_t type) noexcept {
  if (IsName(type)) return RecordKind::NAME;
  if (IsLevelMark(type)) return RecordKind::LEVEL_MARK;
  switch (type) {
    case OFFSET:
      return RecordKind::OFFSET;
    case OFFSET64:
      return RecordKind::OFFSET64;
    case SIZE:
      return RecordKind::SIZE;
    case DESCRIPTION:
      return RecordKind::DESCRIPTION;
    case DETAIL:
      return RecordKind::DETAIL;
    default:
      return ValueKindOf(type) ? RecordKind::VALUE : RecordKind::UNKNOWN;
  }
}

// One record as it lies in the block.
struct Record {
  std::size_t at = 0;  // offset of the tag word in the block
  std::uint8_t type = 0;
  RecordKind kind = RecordKind::UNKNOWN;
  std::span<const std::uint8_t> payload;  // inside the block
};

// The unsigned number a payload holds, least significant byte first: offsets, sizes and the
// integer values. Payloads longer than 8 bytes keep their low 8 bytes.
[[nodiscard]] constexpr std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) noexcept {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// Why the reading stopped.
enum class Problem : std::uint8_t {
  NONE,                 // every record read, all in their places
  EMPTY_BLOCK,          // a whole block without records: the file name is always there
  CUT_TAG,              // the block ends inside a tag word
  CUT_PAYLOAD,          // a payload runs past the end of the block
  UNKNOWN_TYPE,         // a type the plug-in never writes
  WRONG_LENGTH,         // an offset, size or level mark of a length its type does not take
  NO_FILE_NAME,         // a whole block whose first record is not a name at level 0
  EXTRA_FILE_NAME,      // a name at level 0 that is not the block's first record
  NO_ITEM,              // an offset, size, value or text after a level mark
  OUT_OF_PLACE,         // an offset, size or value out of its order in the item, or repeated
  OFFSET_WITHOUT_SIZE,  // an item that ends with an offset and no size
};

struct ReadOutcome {
  Problem problem = Problem::NONE;
  // Where the record concerned starts; for an item that ends without its size, where the next
  // record starts or the block ends.
  std::size_t at = 0;
  std::uint8_t type = 0;   // the record's type byte
  std::size_t length = 0;  // its payload length as its tag word gives it
  // WRONG_LENGTH: the length the type takes; CUT_PAYLOAD: the bytes left after the tag word.
  std::size_t limit = 0;
  // OUT_OF_PLACE, OFFSET_WITHOUT_SIZE: the name of the item concerned, inside the block.
  std::span<const std::uint8_t> item;

  [[nodiscard]] constexpr bool ok() const noexcept { return problem == Problem::NONE; }
};

// Steps through the records of a block, every bound checked: a record that runs past the end is
// never read, and the cursor stays on it.
class RecordCursor {
 public:
  constexpr explicit RecordCursor(std::span<const std::uint8_t> block) noexcept : block_(block) {}

  [[nodiscard]] constexpr bool AtEnd() const noexcept { return at_ == block_.size(); }
  [[nodiscard]] constexpr std::size_t Offset() const noexcept { return at_; }

  // The record at the cursor, the cursor moved past it; false, with outcome saying where and
  // why, when the block ends inside its tag word or its payload.
  [[nodiscard]] constexpr bool Read(Record& record, ReadOutcome& outcome) noexcept {
    const std::size_t left = block_.size() - at_;
    if (left < TAG_SIZE) {
      outcome = {Problem::CUT_TAG, at_, 0, 0, 0, {}};
      return false;
    }
    const std::size_t length = block_[at_];
    const std::uint8_t type = block_[at_ + 1];
    if (length > left - TAG_SIZE) {
      outcome = {Problem::CUT_PAYLOAD, at_, type, length, left - TAG_SIZE, {}};
      return false;
    }
    record = {at_, type, KindOf(type), block_.subspan(at_ + TAG_SIZE, length)};
    at_ += TAG_SIZE + length;
    return true;
  }

 private:
  std::span<const std::uint8_t> block_;
  std::size_t at_ = 0;
};

// What the records are: a whole block as the plug-in hands it over, or the records one analysis
// step writes into it (items at level 1 and deeper, without the file name).
enum class BlockPart : std::uint8_t { WHOLE, STEP };

// Which record may follow which. A name opens an item; the item's offset (32- or 64-bit), size
// and value follow it in that order, each at most once and the size only after an offset, the
// value only after the size; descriptions and details follow anything in the item. An item has
// either no offset or both an offset and a size. A level mark stands alone and closes the item
// before it. A whole block starts with the file name, a name at level 0, and no other name has
// level 0. The fixed lengths are record_format.h's.
class RecordOrder {
 public:
  constexpr explicit RecordOrder(BlockPart part) noexcept : named_(part == BlockPart::STEP) {}

  // Whether record may follow the records accepted before it; false, with outcome saying why,
  // when it may not.
  [[nodiscard]] constexpr bool Accept(const Record& record, ReadOutcome& outcome) noexcept {
    if (record.kind == RecordKind::UNKNOWN) return Refuse(Problem::UNKNOWN_TYPE, record, outcome);
    if (const auto fixed = FixedLength(record.type); fixed && record.payload.size() != *fixed) {
      Refuse(Problem::WRONG_LENGTH, record, outcome);
      outcome.limit = *fixed;
      return false;
    }
    const bool fileName = record.kind == RecordKind::NAME && LevelOf(record.type) == 0;
    if (!named_ && !fileName) return Refuse(Problem::NO_FILE_NAME, record, outcome);
    if (named_ && fileName) return Refuse(Problem::EXTRA_FILE_NAME, record, outcome);
    switch (record.kind) {
      case RecordKind::NAME:
        if (!CloseItem(record.at, outcome)) return false;
        OpenItem(record);
        return true;
      case RecordKind::LEVEL_MARK:
        return CloseItem(record.at, outcome);
      default:
        break;
    }
    if (!inItem_) return Refuse(Problem::NO_ITEM, record, outcome);
    return TakeInItem(record, outcome);
  }

  // Whether the records may end here, at end in the block: a whole block holds at least the
  // file name, and the last item must not end with an offset and no size.
  [[nodiscard]] constexpr bool Finish(std::size_t end, ReadOutcome& outcome) noexcept {
    if (!named_) {
      outcome = {Problem::EMPTY_BLOCK, end, 0, 0, 0, {}};
      return false;
    }
    return CloseItem(end, outcome);
  }

 private:
  // The item's parts seen so far.
  static constexpr std::uint8_t HAS_OFFSET = 1;
  static constexpr std::uint8_t HAS_SIZE = 2;
  static constexpr std::uint8_t HAS_VALUE = 4;
  static constexpr std::uint8_t HAS_TEXT = 8;

  constexpr bool Refuse(Problem problem, const Record& record, ReadOutcome& outcome) noexcept {
    outcome = {problem, record.at, record.type, record.payload.size(), 0, {}};
    return false;
  }

  constexpr void OpenItem(const Record& record) noexcept {
    named_ = true;
    inItem_ = true;
    parts_ = 0;
    name_ = record.payload;
  }

  constexpr bool CloseItem(std::size_t at, ReadOutcome& outcome) noexcept {
    const bool whole = !inItem_ || (parts_ & (HAS_OFFSET | HAS_SIZE)) != HAS_OFFSET;
    inItem_ = false;
    if (whole) return true;
    outcome = {Problem::OFFSET_WITHOUT_SIZE, at, 0, 0, 0, name_};
    return false;
  }

  // An offset, size, value or text of the open item: each part may come only after the parts
  // listed before it (required) and before the ones after it.
  constexpr bool TakeInItem(const Record& record, ReadOutcome& outcome) noexcept {
    std::uint8_t part = HAS_TEXT;
    std::uint8_t required = 0;
    switch (record.kind) {
      case RecordKind::OFFSET:
      case RecordKind::OFFSET64:
        part = HAS_OFFSET;
        break;
      case RecordKind::SIZE:
        part = HAS_SIZE;
        required = HAS_OFFSET;
        break;
      case RecordKind::VALUE:
        part = HAS_VALUE;
        required = HAS_SIZE;
        break;
      default:
        break;
    }
    // A part is out of place once it or any later part is there, or when what it needs is not.
    const auto laterOrSame = static_cast<std::uint8_t>(~(part - 1));
    if (part != HAS_TEXT && ((parts_ & laterOrSame) != 0 || (parts_ & required) != required)) {
      Refuse(Problem::OUT_OF_PLACE, record, outcome);
      outcome.item = name_;
      return false;
    }
    parts_ |= part;
    return true;
  }

  bool named_ = false;   // the file name has been read, or is not expected
  bool inItem_ = false;  // a name is open (no level mark since)
  std::uint8_t parts_ = 0;
  std::span<const std::uint8_t> name_;
};

// Reads the records of block in order and hands each one that is whole and in its place to
// visit (a callable taking const Record&), stopping at the first that is not. The outcome says
// where and why it stopped, or is NONE when every record was read.
template <typename Visit>
[[nodiscard]] constexpr ReadOutcome ReadRecords(std::span<const std::uint8_t> block, BlockPart part,
                                                Visit&& visit) {
  RecordCursor cursor(block);
  RecordOrder order(part);
  ReadOutcome outcome;
  Record record;
  while (!cursor.AtEnd()) {
    if (!cursor.Read(record, outcome) || !order.Accept(record, outcome)) return outcome;
    visit(static_cast<const Record&>(record));
  }
  (void)order.Finish(block.size(), outcome);  // a refusal is in outcome
  return outcome;
}

}  // namespace zda::record_format
