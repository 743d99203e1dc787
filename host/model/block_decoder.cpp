#include "block_decoder.h"

#include <cstdio>

#include "format/record_reader.h"

namespace zda::dump {

namespace {

namespace format = zda::record_format;

using format::Record;
using format::RecordKind;

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string AsString(std::span<const std::uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// Gathers the records of one item at a time and hands the item over when the next item starts,
// the block ends or a record does not fit. Only the levels of the open items are kept, to give
// each item its depth; the one item in progress is reused, so walking a block allocates little.
// Which record may follow which is the reader's to say (format/record_reader.h): the walker sees
// only records in their places.
class ItemWalker {
 public:
  explicit ItemWalker(const ItemVisitor& visit) : visit_(visit) {}

  void Take(const Record& record) {
    Item& item = current_;
    switch (record.kind) {
      case RecordKind::NAME:
        Open(record);
        break;
      case RecordKind::LEVEL_MARK:
        LevelMark(record);
        break;
      case RecordKind::OFFSET:
      case RecordKind::OFFSET64:
        item.offset = format::LittleEndian(record.payload);
        item.wideOffset = record.kind == RecordKind::OFFSET64;
        break;
      case RecordKind::SIZE:
        item.size = static_cast<std::uint32_t>(format::LittleEndian(record.payload));
        break;
      case RecordKind::VALUE:
        item.value = ItemValue{*format::ValueKindOf(record.type), AsString(record.payload)};
        break;
      case RecordKind::DESCRIPTION:
        item.texts.push_back({TextKind::DESCRIPTION, AsString(record.payload)});
        break;
      case RecordKind::DETAIL:
        item.texts.push_back({TextKind::DETAIL, AsString(record.payload)});
        break;
      case RecordKind::UNKNOWN:
        break;  // never in its place
    }
  }

  // Hands over the item in progress as it stands: the next item starts, the block ends, or a
  // record that does not fit ends the walk (a view shows what was read before the problem).
  void Close() {
    if (!hasCurrent_) return;
    hasCurrent_ = false;
    visit_(current_, currentDepth_);
  }

 private:
  void Open(const Record& record) {
    Close();
    const int level = format::LevelOf(record.type);
    currentDepth_ = DepthOf(level);
    openLevels_.push_back(level);
    Item& item = current_;
    item.level = level;
    item.name.assign(record.payload.begin(), record.payload.end());
    item.offset.reset();
    item.wideOffset = false;
    item.size.reset();
    item.value.reset();
    item.texts.clear();
    item.blockOffset = record.at;
    hasCurrent_ = true;
  }

  void LevelMark(const Record& record) {
    Close();
    Item mark;
    mark.levelMark = true;
    mark.level = format::LevelOf(record.type);
    mark.blockOffset = record.at;
    visit_(mark, DepthOf(mark.level));
  }

  // An item nests in the nearest open item whose level is lower.
  int DepthOf(int level) {
    while (!openLevels_.empty() && openLevels_.back() >= level) openLevels_.pop_back();
    return static_cast<int>(openLevels_.size());
  }

  const ItemVisitor& visit_;
  std::vector<int> openLevels_;  // at most 16: levels have 4 bits
  Item current_;
  int currentDepth_ = 0;
  bool hasCurrent_ = false;
};

std::string RecordName(std::uint8_t type) {
  switch (format::KindOf(type)) {
    case RecordKind::NAME:
      return "name";
    case RecordKind::LEVEL_MARK:
      return "level mark";
    case RecordKind::OFFSET:
      return "offset";
    case RecordKind::OFFSET64:
      return "64-bit offset";
    case RecordKind::SIZE:
      return "size";
    case RecordKind::DESCRIPTION:
      return "description";
    case RecordKind::DETAIL:
      return "detail";
    default:
      return "value";
  }
}

// The record an item holds at most once, as an out-of-place one is named.
std::string PartName(std::uint8_t type) {
  switch (format::KindOf(type)) {
    case RecordKind::OFFSET:
    case RecordKind::OFFSET64:
      return "an offset";
    case RecordKind::SIZE:
      return "a size";
    default:
      return "a value";
  }
}

// What zda-dump says of the record at which the reading stopped.
std::string Describe(const format::ReadOutcome& outcome) {
  const std::string length = std::to_string(outcome.length);
  switch (outcome.problem) {
    case format::Problem::EMPTY_BLOCK:
      return "the block is empty (the file-name item is always there)";
    case format::Problem::CUT_TAG:
      return "the block ends inside a tag word";
    case format::Problem::CUT_PAYLOAD:
      return "a " + RecordName(outcome.type) + " record of " + length +
             " bytes runs past the end (" + std::to_string(outcome.limit) + " bytes left)";
    case format::Problem::UNKNOWN_TYPE:
      return "unknown record type " + Hex(outcome.type);
    case format::Problem::WRONG_LENGTH:
      return "a " + RecordName(outcome.type) + " record of " + length + " bytes (it takes " +
             std::to_string(outcome.limit) + ")";
    case format::Problem::NO_FILE_NAME:
      return "the block does not start with the file name (a name at level 0)";
    case format::Problem::EXTRA_FILE_NAME:
      return "a second name at level 0 (only the file name has it)";
    case format::Problem::NO_ITEM:
      return "a " + RecordName(outcome.type) + " record that follows no item";
    case format::Problem::OUT_OF_PLACE:
      return PartName(outcome.type) + " record out of place in item \"" + AsString(outcome.item) +
             "\"";
    case format::Problem::OFFSET_WITHOUT_SIZE:
      return "item \"" + AsString(outcome.item) + "\" has an offset but no size";
    case format::Problem::NONE:
      break;
  }
  return {};
}

}  // namespace

std::optional<DecodeError> WalkBlock(std::span<const std::uint8_t> block,
                                     const ItemVisitor& visit) {
  ItemWalker walker(visit);
  const format::ReadOutcome outcome = format::ReadRecords(
      block, format::BlockPart::WHOLE, [&](const Record& record) { walker.Take(record); });
  walker.Close();
  if (outcome.ok()) return std::nullopt;
  return DecodeError{outcome.at, Describe(outcome)};
}

DecodedBlock DecodeBlock(std::span<const std::uint8_t> block) {
  DecodedBlock out;
  // path[d] is the last item at depth d. Only the last child of each open item is on it, and
  // children are appended only below its end, so the pointers stay valid.
  std::vector<Item*> path;
  out.error = WalkBlock(block, [&](const Item& item, int depth) {
    path.resize(static_cast<std::size_t>(depth));
    std::vector<Item>& siblings = depth == 0 ? out.items : path.back()->children;
    siblings.push_back(item);
    if (!item.levelMark) path.push_back(&siblings.back());
  });
  return out;
}

std::string_view NameInBlock(std::span<const std::uint8_t> block, const Item& item) {
  const std::uint8_t* name = block.data() + item.blockOffset + 2;
  return {reinterpret_cast<const char*>(name), block[item.blockOffset]};
}

std::optional<std::uint64_t> ValueNumber(const ItemValue& value) {
  using format::ValueKind;
  if (value.kind != ValueKind::INTEGER && value.kind != ValueKind::WORD) return std::nullopt;
  const std::size_t length = value.bytes.size();
  if (length != 1 && length != 2 && length != 4 && length != 8) return std::nullopt;
  std::uint64_t number = 0;
  for (std::size_t i = length; i-- > 0;) {
    number = number << 8 | static_cast<std::uint8_t>(value.bytes[i]);
  }
  return number;
}

namespace {

void VisitAt(const std::vector<Item>& items, int depth, const ItemVisitor& visit) {
  for (const Item& item : items) {
    visit(item, depth);
    VisitAt(item.children, depth + 1, visit);  // at most 16 deep: levels have 4 bits
  }
}

}  // namespace

void VisitItems(const std::vector<Item>& items, const ItemVisitor& visit) {
  VisitAt(items, 0, visit);
}

}  // namespace zda::dump
