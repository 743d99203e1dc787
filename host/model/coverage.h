// Which bytes of the analysed file the fields and regions (the items at level 14) account for,
// computed from the decoded block and the file size alone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "block_decoder.h"

namespace zda::dump {

struct ByteRange {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  bool operator==(const ByteRange&) const = default;
};

struct Claimant {
  std::string name;  // as in the block
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

// A range that two or more level-14 items claim, with every item that claims part of it.
struct Overlap {
  ByteRange range;
  std::vector<Claimant> claimants;  // in the order their claims begin
};

struct Coverage {
  std::vector<ByteRange> uncovered;  // bytes of the file that no level-14 item covers
  std::vector<Overlap> overlapping;  // bytes of the file claimed by two items or more
  std::vector<ByteRange> beyondEnd;  // bytes past the end of the file that items claim
};

// Gathers the claims of the level-14 items as the items go by, keeping only each claim's place
// and a view of its name, then sweeps them. Items without an offset or size, and of size 0, claim
// nothing. Adjacent ranges of the same kind are merged.
class CoverageBuilder {
 public:
  // name is the item's name as in the block; the text it views must outlive the builder.
  void Add(const Item& item, std::string_view name);
  Coverage Compute(std::uint64_t fileSize) const;

  struct Claim {
    std::uint64_t begin = 0;
    std::uint64_t end = 0;  // one past the last byte; saturated at the top of the 64-bit range
    std::uint32_t size = 0;
    std::string_view name;
  };

 private:
  std::vector<Claim> claims_;
};

Coverage ComputeCoverage(const std::vector<Item>& items, std::uint64_t fileSize);

}  // namespace zda::dump
