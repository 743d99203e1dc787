// Reads an analysed-data block back into the items it describes. The block is a plain sequence
// of records (tag word: payload length in the low byte, type in the high byte, least significant
// byte first); the decoder checks every record against the end of the block and against the
// shapes the plug-in writes, and stops at the first record that does not fit, keeping what it
// read before it. WalkBlock hands the items over one by one as they are read, so that a view
// of a block with many thousands of items never holds more than one of them; DecodeBlock builds
// the whole tree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/record_format.h"

namespace zda::dump {

inline constexpr int LEVEL_FIELD = record_format::LEVEL_FIELD;

enum class TextKind { DESCRIPTION, DETAIL };

struct ItemText {
  TextKind kind = TextKind::DESCRIPTION;
  std::string bytes;  // as in the block: ANSI code page, no NUL
};

struct ItemValue {
  record_format::ValueKind kind = record_format::ValueKind::INTEGER;  // from the record's type byte
  std::string bytes;
};

// One name record with the records that belong to it, or a level mark. Items nest by level: an
// item is a child of the nearest item before it whose level is lower; a level mark closes every
// open item at its level or deeper.
struct Item {
  bool levelMark = false;
  int level = 0;
  std::string name;  // as in the block: ANSI code page, no NUL
  std::optional<std::uint64_t> offset;
  bool wideOffset = false;  // the offset came in a 64-bit record
  std::optional<std::uint32_t> size;
  std::optional<ItemValue> value;
  std::vector<ItemText> texts;  // descriptions and details in block order
  std::size_t blockOffset = 0;  // where the item's first record starts in the block
  std::vector<Item> children;
};

struct DecodeError {
  std::size_t blockOffset = 0;  // the record that did not fit
  std::string message;
};

struct DecodedBlock {
  std::vector<Item> items;  // the top of the tree: normally the one file-name item
  std::optional<DecodeError> error;
};

// Called with each item once its last record is read, parents before their children, with its
// depth in the tree (0 at the top). The item has no children; it lives until the call returns.
using ItemVisitor = std::function<void(const Item& item, int depth)>;

// Hands every item of the block to visit in block order and returns the first record that does
// not fit, if any. The item that record belongs to is handed over before the walk stops.
[[nodiscard]] std::optional<DecodeError> WalkBlock(std::span<const std::uint8_t> block,
                                                   const ItemVisitor& visit);

DecodedBlock DecodeBlock(std::span<const std::uint8_t> block);

// The name of an item that WalkBlock handed over, as it lies in the block.
std::string_view NameInBlock(std::span<const std::uint8_t> block, const Item& item);

// The value as an unsigned number, for the integer kinds (INTEGER and WORD) held in 1, 2, 4 or 8
// bytes, least significant byte first; nullopt for every other value.
std::optional<std::uint64_t> ValueNumber(const ItemValue& value);

// Every item of the tree, parents before their children, with its depth (0 at the top).
void VisitItems(const std::vector<Item>& items, const ItemVisitor& visit);

}  // namespace zda::dump
