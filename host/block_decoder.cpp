/*
 * Turns the block's bytes into a tree in one forward pass: DecodeBlock cuts off one record at a
 * time, Apply checks its type, length and place, and TreeBuilder hangs it on the tree. The builder
 * writes straight into the result, so items read before an error remain there. It keeps the item
 * that offset, size, value and text records belong to, and the chain of open items a new one can
 * be attached under. Apply's checks must come before the builder's calls, because those methods
 * use the current item without testing it.
 */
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

// Goes from the last byte to the first, so {0x34, 0x12} gives 0x12 and then 0x1234. An empty span
// gives 0; beyond eight bytes the highest ones would be shifted out.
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

// The payload is a view into the caller's block, so whatever the tree keeps has to be copied out
// of it.
struct Record {
  std::size_t at = 0;  // offset of the tag word in the block
  std::uint8_t type = 0;
  std::span<const std::uint8_t> payload;
};

// Builds the tree while the records are read. Only the last child of each open item is ever on
// the stack, and children are appended only to the top, so the pointers stay valid.
class TreeBuilder {
 public:
  explicit TreeBuilder(DecodedBlock& out) : out_(out) {}

  std::optional<std::string> Name(const Record& record) {
    const int level = format::LevelOf(record.type);
    if (seenFirst_ && level == 0) return "a second name at level 0 (only the file name has it)";
    if (auto problem = CloseCurrent()) return problem;
    Item item;
    item.level = level;
    item.name.assign(record.payload.begin(), record.payload.end());
    item.blockOffset = record.at;
    // The pointer must be to the item stored in the tree, not to the local one, since the records
    // that follow fill it in through current_.
    current_ = &Attach(std::move(item));
    open_.push_back(current_);
    seenFirst_ = true;
    return std::nullopt;
  }

  // A mark becomes a leaf: it never enters open_, and current_ stays null, so an offset or text
  // right after it is refused in Apply.
  std::optional<std::string> LevelMark(const Record& record) {
    if (auto problem = CloseCurrent()) return problem;
    Item mark;
    mark.levelMark = true;
    mark.level = format::LevelOf(record.type);
    mark.blockOffset = record.at;
    Attach(std::move(mark));
    return std::nullopt;
  }

  std::optional<std::string> Offset(const Record& record, bool wide) {
    Item* item = current_;
    // The order inside an item is offset, size, value, texts. An offset is therefore refused once
    // any of them is there, a first offset of either width included.
    if (item->offset || item->size || item->value || !item->texts.empty()) {
      return "an offset record out of place in item \"" + item->name + "\"";
    }
    item->offset = LittleEndian(record.payload);
    item->wideOffset = wide;
    return std::nullopt;
  }

  std::optional<std::string> Size(const Record& record) {
    Item* item = current_;
    if (!item->offset || item->size || item->value || !item->texts.empty()) {
      return "a size record out of place in item \"" + item->name + "\"";
    }
    item->size = static_cast<std::uint32_t>(LittleEndian(record.payload));
    return std::nullopt;
  }

  std::optional<std::string> Value(const Record& record, int kind) {
    Item* item = current_;
    // Asking for the size is enough, as Size has already insisted on an offset. A second value is
    // refused too.
    if (!item->size || item->value || !item->texts.empty()) {
      return "a value record out of place in item \"" + item->name + "\"";
    }
    item->value = ItemValue{kind, std::string(record.payload.begin(), record.payload.end())};
    return std::nullopt;
  }

  // Texts have no condition of their own: a title may carry them without an offset, and they may
  // repeat. Once one is there, the other kinds are refused.
  void Text(const Record& record, TextKind kind) {
    current_->texts.push_back({kind, std::string(record.payload.begin(), record.payload.end())});
  }

  bool HasCurrent() const { return current_ != nullptr; }
  bool SeenFirst() const { return seenFirst_; }

  // An item is a name alone (a title), or a name with both an offset and a size.
  std::optional<std::string> CloseCurrent() {
    // Runs when a name, a level mark or the end of the block closes the item, the first moment a
    // missing size is certain. The opposite case, a size without an offset, was already stopped in
    // Size.
    Item* item = current_;
    current_ = nullptr;
    if (item != nullptr && item->offset && !item->size) {
      return "item \"" + item->name + "\" has an offset but no size";
    }
    return std::nullopt;
  }

 private:
  // With levels 0, 1 and 2 open, an item of level 1 closes 2 and 1 and lands under 0. If nothing
  // stays open, as after a mark of level 0, it goes to the top of the tree.
  Item& Attach(Item item) {
    while (!open_.empty() && open_.back()->level >= item.level) open_.pop_back();
    std::vector<Item>& siblings = open_.empty() ? out_.items : open_.back()->children;
    siblings.push_back(std::move(item));
    return siblings.back();
  }

  DecodedBlock& out_;
  std::vector<Item*> open_;
  Item* current_ = nullptr;
  bool seenFirst_ = false;
};

// Falls back to "value" for unknown types as well, which DecodeBlock can pass in, because it
// reports an overrun before the type is checked.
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
std::optional<std::string> Apply(TreeBuilder& tree, const Record& record) {
  const std::uint8_t type = record.type;
  if (!KnownType(type)) return "unknown record type " + Hex(type);
  if (const auto fixed = format::FixedLength(type); fixed && record.payload.size() != *fixed) {
    return "a " + RecordName(type) + " record of " + std::to_string(record.payload.size()) +
           " bytes (it takes " + std::to_string(*fixed) + ")";
  }
  // This refuses a first record that is no name; the test below refuses a first name at a deeper
  // level.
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
  // The kind is always present here: KnownType has passed and every other type has been handled
  // above.
  return tree.Value(record, *ValueKindOf(type));
}

}  // namespace

DecodedBlock DecodeBlock(std::span<const std::uint8_t> block) {
  DecodedBlock out;
  TreeBuilder tree(out);
  if (block.empty()) {
    out.error = DecodeError{0, "the block is empty (the file-name item is always there)"};
    return out;
  }
  std::size_t at = 0;
  while (at < block.size()) {
    const std::size_t left = block.size() - at;
    // Must come before the subtractions below: with one byte left, left - 2 would wrap round to a
    // huge number.
    if (left < 2) {
      out.error = DecodeError{at, "the block ends inside a tag word"};
      return out;
    }
    const std::size_t length = block[at];
    Record record{at, block[at + 1], {}};
    // With 5 bytes left and a length of 4, only 3 can be payload, so the record is refused before
    // subspan is called.
    if (length > left - 2) {
      out.error = DecodeError{at, "a " + RecordName(record.type) + " record of " +
                                      std::to_string(length) + " bytes runs past the end (" +
                                      std::to_string(left - 2) + " bytes left)"};
      return out;
    }
    record.payload = block.subspan(at + 2, length);
    if (auto problem = Apply(tree, record)) {
      out.error = DecodeError{at, std::move(*problem)};
      return out;
    }
    // Even an empty payload moves on by two bytes, so the loop always ends.
    at += 2 + length;
  }
  // No later record closes the last item, so it is checked here, and its error points to the end
  // of the block.
  if (auto problem = tree.CloseCurrent())
    out.error = DecodeError{block.size(), std::move(*problem)};
  return out;
}

std::optional<std::uint64_t> ValueNumber(const ItemValue& value) {
  if (value.kind != 0 && value.kind != 3) return std::nullopt;
  const std::size_t length = value.bytes.size();
  if (length != 1 && length != 2 && length != 4 && length != 8) return std::nullopt;
  std::uint64_t number = 0;
  for (std::size_t i = length; i-- > 0;) {
    // The cast keeps a byte such as 0xFF from being sign-extended where char is signed, which
    // would set all the higher bits. Bytes 01 02 give 0x0201, or 513.
    number = number << 8 | static_cast<std::uint8_t>(value.bytes[i]);
  }
  return number;
}

namespace {

void VisitAt(const std::vector<Item>& items, int depth,
             const std::function<void(const Item& item, int depth)>& visit) {
  for (const Item& item : items) {
    visit(item, depth);
    VisitAt(item.children, depth + 1, visit);  // at most 16 deep: levels have 4 bits
  }
}

}  // namespace

// Level marks are visited like other items, so a visitor has to test levelMark itself.
void VisitItems(const std::vector<Item>& items,
                const std::function<void(const Item& item, int depth)>& visit) {
  VisitAt(items, 0, visit);
}

}  // namespace zda::dump
