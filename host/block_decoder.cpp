#include "block_decoder.h"

#include <cstdio>

#include "format/record_format.h"

namespace zda::dump {

namespace {

namespace format = zda::record_format;

std::optional<int> ValueKindOf(std::uint8_t type) {
  const auto kind = format::ValueKindOf(type);
  if (!kind) return std::nullopt;
  return static_cast<int>(*kind);
}

std::uint64_t LittleEndian(std::span<const std::uint8_t> bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

std::string Hex(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

struct Record {
  std::size_t at = 0;  // offset of the tag word in the block
  std::uint8_t type = 0;
  std::span<const std::uint8_t> payload;
};

// Gathers the records of one item at a time and hands the item over when the next item starts,
// the block ends or a record does not fit. Only the levels of the open items are kept, to give
// each item its depth; the one item in progress is reused, so walking a block allocates little.
class ItemWalker {
 public:
  explicit ItemWalker(const ItemVisitor& visit) : visit_(visit) {}

  std::optional<std::string> Name(const Record& record) {
    const int level = format::LevelOf(record.type);
    if (seenFirst_ && level == 0) return "a second name at level 0 (only the file name has it)";
    if (auto problem = CloseCurrent()) return problem;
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
    seenFirst_ = true;
    return std::nullopt;
  }

  std::optional<std::string> LevelMark(const Record& record) {
    if (auto problem = CloseCurrent()) return problem;
    Item mark;
    mark.levelMark = true;
    mark.level = format::LevelOf(record.type);
    mark.blockOffset = record.at;
    visit_(mark, DepthOf(mark.level));
    return std::nullopt;
  }

  std::optional<std::string> Offset(const Record& record, bool wide) {
    Item& item = current_;
    if (item.offset || item.size || item.value || !item.texts.empty()) {
      return "an offset record out of place in item \"" + item.name + "\"";
    }
    item.offset = LittleEndian(record.payload);
    item.wideOffset = wide;
    return std::nullopt;
  }

  std::optional<std::string> Size(const Record& record) {
    Item& item = current_;
    if (!item.offset || item.size || item.value || !item.texts.empty()) {
      return "a size record out of place in item \"" + item.name + "\"";
    }
    item.size = static_cast<std::uint32_t>(LittleEndian(record.payload));
    return std::nullopt;
  }

  std::optional<std::string> Value(const Record& record, int kind) {
    Item& item = current_;
    if (!item.size || item.value || !item.texts.empty()) {
      return "a value record out of place in item \"" + item.name + "\"";
    }
    item.value = ItemValue{kind, std::string(record.payload.begin(), record.payload.end())};
    return std::nullopt;
  }

  void Text(const Record& record, TextKind kind) {
    current_.texts.push_back({kind, std::string(record.payload.begin(), record.payload.end())});
  }

  bool HasCurrent() const { return hasCurrent_; }
  bool SeenFirst() const { return seenFirst_; }

  // An item is a name alone (a title), or a name with both an offset and a size. The item is
  // handed over even when it is not whole: a view shows what was read before the problem.
  std::optional<std::string> CloseCurrent() {
    if (!hasCurrent_) return std::nullopt;
    hasCurrent_ = false;
    visit_(current_, currentDepth_);
    if (current_.offset && !current_.size) {
      return "item \"" + current_.name + "\" has an offset but no size";
    }
    return std::nullopt;
  }

  // Hands over the item in progress as it stands, when a record that does not fit ends the walk.
  void Abandon() {
    if (!hasCurrent_) return;
    hasCurrent_ = false;
    visit_(current_, currentDepth_);
  }

 private:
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
  bool seenFirst_ = false;
};

std::string RecordName(std::uint8_t type) {
  if (format::IsName(type)) return "name";
  if (format::IsLevelMark(type)) return "level mark";
  if (type == format::OFFSET) return "offset";
  if (type == format::OFFSET64) return "64-bit offset";
  if (type == format::SIZE) return "size";
  if (type == format::DESCRIPTION) return "description";
  if (type == format::DETAIL) return "detail";
  return "value";
}

bool KnownType(std::uint8_t type) {
  return format::IsName(type) || format::IsLevelMark(type) || type == format::OFFSET ||
         type == format::OFFSET64 || type == format::SIZE || type == format::DESCRIPTION ||
         type == format::DETAIL || ValueKindOf(type).has_value();
}

// Checks one record against the shapes and adds it to the tree; the problem when it does not fit.
std::optional<std::string> Apply(ItemWalker& tree, const Record& record) {
  const std::uint8_t type = record.type;
  if (!KnownType(type)) return "unknown record type " + Hex(type);
  if (const auto fixed = format::FixedLength(type); fixed && record.payload.size() != *fixed) {
    return "a " + RecordName(type) + " record of " + std::to_string(record.payload.size()) +
           " bytes (it takes " + std::to_string(*fixed) + ")";
  }
  if (!tree.SeenFirst() && !format::IsName(type)) {
    return "the block does not start with the file name (a name at level 0)";
  }
  if (format::IsName(type)) {
    if (!tree.SeenFirst() && format::LevelOf(type) != 0) {
      return "the block does not start with the file name (a name at level 0)";
    }
    return tree.Name(record);
  }
  if (format::IsLevelMark(type)) return tree.LevelMark(record);
  if (!tree.HasCurrent()) return "a " + RecordName(type) + " record that follows no item";
  if (type == format::OFFSET || type == format::OFFSET64) {
    return tree.Offset(record, type == format::OFFSET64);
  }
  if (type == format::SIZE) return tree.Size(record);
  if (type == format::DESCRIPTION || type == format::DETAIL) {
    tree.Text(record, type == format::DESCRIPTION ? TextKind::DESCRIPTION : TextKind::DETAIL);
    return std::nullopt;
  }
  return tree.Value(record, *ValueKindOf(type));
}

}  // namespace

std::optional<DecodeError> WalkBlock(std::span<const std::uint8_t> block,
                                     const ItemVisitor& visit) {
  if (block.empty())
    return DecodeError{0, "the block is empty (the file-name item is always there)"};
  ItemWalker walker(visit);
  std::size_t at = 0;
  while (at < block.size()) {
    const std::size_t left = block.size() - at;
    if (left < 2) {
      walker.Abandon();
      return DecodeError{at, "the block ends inside a tag word"};
    }
    const std::size_t length = block[at];
    Record record{at, block[at + 1], {}};
    if (length > left - 2) {
      walker.Abandon();
      return DecodeError{at, "a " + RecordName(record.type) + " record of " +
                                 std::to_string(length) + " bytes runs past the end (" +
                                 std::to_string(left - 2) + " bytes left)"};
    }
    record.payload = block.subspan(at + 2, length);
    if (auto problem = Apply(walker, record)) {
      walker.Abandon();
      return DecodeError{at, std::move(*problem)};
    }
    at += 2 + length;
  }
  if (auto problem = walker.CloseCurrent()) return DecodeError{block.size(), std::move(*problem)};
  return std::nullopt;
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
  if (value.kind != 0 && value.kind != 3) return std::nullopt;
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
