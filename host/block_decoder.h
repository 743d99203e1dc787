// Reads an analysed-data block back into the items it describes. The block is a plain sequence
// of records (tag word: payload length in the low byte, type in the high byte, least significant
// byte first); the decoder checks every record against the end of the block and against the
// shapes the plug-in writes, and stops at the first record that does not fit, keeping what it
// read before it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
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
  int kind = 0;  // 0 to 5, from the record's type byte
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

DecodedBlock DecodeBlock(std::span<const std::uint8_t> block);

// The value as an unsigned number, for the integer kinds (0 and 3) held in 1, 2, 4 or 8 bytes,
// least significant byte first; nullopt for every other value.
std::optional<std::uint64_t> ValueNumber(const ItemValue& value);

// Every item of the tree, parents before their children, with its depth (0 at the top).
void VisitItems(const std::vector<Item>& items,
                const std::function<void(const Item& item, int depth)>& visit);

}  // namespace zda::dump
