// Reads an analysed-data block back into records, for assertions on items.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace zda::test {

struct Record {
  std::uint8_t type = 0;  // the high byte of the tag word
  Bytes payload;
};

// The records of a block; nullopt when a record runs past the end.
std::optional<std::vector<Record>> SplitRecords(const Bytes& block);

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

// Groups records into items; nullopt when the block is malformed.
std::optional<std::vector<Item>> ParseItems(const Bytes& block);
std::optional<std::vector<Item>> GroupItems(const std::vector<Record>& records);

// The integer held by a value of up to 4 bytes, least significant first.
std::uint32_t ValueNumber(const Item& item);
std::string ValueText(const Item& item);

}  // namespace zda::test
