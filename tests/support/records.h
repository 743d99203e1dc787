// Reads an analysed-data block back into items, for assertions on them. The records are read
// and their order checked by the block's own reader (format/record_reader.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/record_reader.h"
#include "support/temp_files.h"

namespace zda::test {

// One item as the analysers write it: name, offset, size and value, with its texts.
struct Item {
  std::string name;
  int level = 0;
  std::optional<std::uint64_t> offset;
  std::optional<std::uint32_t> size;
  std::optional<int> valueKind;
  Bytes value;
  std::vector<std::string> descriptions;
  std::vector<std::string> details;
  bool levelMark = false;  // a level mark record; level holds its level
};

// The items of a whole block (the file name first), or of the records one step wrote (part
// STEP); nullopt when a record does not fit or is out of its place.
std::optional<std::vector<Item>> ParseItems(
    const Bytes& block, record_format::BlockPart part = record_format::BlockPart::WHOLE);

// The integer held by a value of up to 4 bytes, least significant first.
std::uint32_t ValueNumber(const Item& item);
std::string ValueText(const Item& item);

}  // namespace zda::test
