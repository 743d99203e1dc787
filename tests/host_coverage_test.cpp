// Coverage of a file by the level-14 items of its block: gaps, overlaps and claims past the end.
#include <gtest/gtest.h>

#include "host/model/coverage.h"

namespace zda::dump {
namespace {

// The default level 14 makes an item that claims its bytes. Tests pass a lower level for a group,
// whose own range must not count.
Item Field(const std::string& name, std::uint64_t offset, std::uint32_t size, int level = 14) {
  Item item;
  item.name = name;
  item.level = level;
  item.offset = offset;
  item.size = size;
  return item;
}

// A file-name item holding the given items, as the decoder nests them.
std::vector<Item> FileWith(std::vector<Item> children) {
  // The wrapper gets no offset or size and adds no claim of its own: with no children, a 20-byte
  // file is expected to be uncovered from 0 to its end.
  Item file;
  file.name = "f";
  file.children = std::move(children);
  return {file};
}

// Keeps the stored order and any repeats, so comparing the result checks both.
std::vector<std::string> ClaimantNames(const Overlap& overlap) {
  std::vector<std::string> names;
  for (const Claimant& claimant : overlap.claimants) names.push_back(claimant.name);
  return names;
}

using Ranges = std::vector<ByteRange>;

// Ranges are written as offset and size, not begin and end: {5, 3} stands for bytes 5 to 7.
struct CoverageRow {
  const char* label;
  std::vector<Item> items;
  std::uint64_t fileSize;
  Ranges uncovered;
  Ranges overlapping;
  Ranges beyondEnd;
};

std::vector<CoverageRow> CoverageRows() {
  // Its 100 bytes would run past the 20-byte file of its row and show up in beyondEnd if groups
  // were counted.
  Item group = Field("Group", 0, 100, 1);  // not a field: claims nothing
  group.children = {Field("A", 0, 10)};
  Item title;
  title.name = "Title";
  title.level = 1;
  // In the last row, B's offset plus size would wrap round to 0x10 and seem to lie inside A. The
  // claim is expected to be cut at the largest 64-bit value instead, which leaves 0xF bytes.
  return {
      {"exact cover", {Field("A", 0, 10), Field("B", 10, 10)}, 20, {}, {}, {}},
      {"gap at the start", {Field("A", 4, 16)}, 20, {{0, 4}}, {}, {}},
      {"gap in the middle", {Field("A", 0, 5), Field("B", 8, 12)}, 20, {{5, 3}}, {}, {}},
      {"gap at the end", {Field("A", 0, 15)}, 20, {{15, 5}}, {}, {}},
      {"no fields", {}, 20, {{0, 20}}, {}, {}},
      {"empty file", {}, 0, {}, {}, {}},
      {"groups, titles and empty fields claim nothing",
       {group, title, Field("Empty", 3, 0), Field("B", 10, 10)},
       20,
       {},
       {},
       {}},
      {"overlap of two", {Field("A", 0, 12), Field("B", 8, 12)}, 20, {}, {{8, 4}}, {}},
      {"same range twice", {Field("A", 0, 20), Field("B", 0, 20)}, 20, {}, {{0, 20}}, {}},
      {"overlaps apart",
       {Field("A", 0, 10), Field("B", 5, 10), Field("C", 12, 8)},
       20,
       {},
       {{5, 5}, {12, 3}},
       {}},
      {"claim past the end", {Field("A", 0, 30)}, 20, {}, {}, {{20, 10}}},
      {"claim wholly past the end", {Field("A", 0, 20), Field("B", 25, 5)}, 20, {}, {}, {{25, 5}}},
      {"offset at the top of 64 bits",
       {Field("A", 0, 20), Field("B", 0xFFFFFFFFFFFFFFF0, 0x20)},
       20,
       {},
       {},
       {{0xFFFFFFFFFFFFFFF0, 0xF}}},
  };
}

TEST(HostCoverageTest, FindsGapsOverlapsAndClaimsPastTheEnd) {
  for (const CoverageRow& row : CoverageRows()) {
    const Coverage coverage = ComputeCoverage(FileWith(row.items), row.fileSize);
    EXPECT_EQ(coverage.uncovered, row.uncovered) << row.label;
    // Each overlap also carries its claimants, so the ranges are copied out to compare with the
    // row.
    Ranges overlapping;
    for (const Overlap& overlap : coverage.overlapping) overlapping.push_back(overlap.range);
    EXPECT_EQ(overlapping, row.overlapping) << row.label;
    EXPECT_EQ(coverage.beyondEnd, row.beyondEnd) << row.label;
  }
}

TEST(HostCoverageTest, NamesEveryItemOfAnOverlapOnceInTheOrderTheirClaimsBegin) {
  // B and C both lie inside A; the overlap runs on without a break from 2 to 9.
  const Coverage coverage =
      ComputeCoverage(FileWith({Field("C", 5, 5), Field("A", 0, 10), Field("B", 2, 4)}), 10);
  // Stops the test here on a wrong count, since the lines below index the first overlap.
  ASSERT_EQ(coverage.overlapping.size(), 1u);
  EXPECT_EQ(coverage.overlapping[0].range, (ByteRange{2, 8}));
  // C is passed first but begins last: the claims start at 0, 2 and 5.
  EXPECT_EQ(ClaimantNames(coverage.overlapping[0]), (std::vector<std::string>{"A", "B", "C"}));
  // A claimant keeps the full size of its item, 10, not the 8 bytes that overlap.
  EXPECT_EQ(coverage.overlapping[0].claimants[0].size, 10u);
}

TEST(HostCoverageTest, FindsFieldsAtAnyDepthOfTheTree) {
  Item header = Field("Header", 0, 18, 1);
  Item group = Field("Group", 3, 5, 2);
  group.children = {Field("Length", 3, 2)};
  header.children = {Field("Type", 0, 3), group};
  const Coverage coverage = ComputeCoverage(FileWith({header}), 18);
  // Type claims bytes 0 to 2 and Length 3 to 4, so 13 of 18 remain. Counting Group would also
  // cover 5 to 7, and counting Header would leave no gap.
  EXPECT_EQ(coverage.uncovered, (Ranges{{5, 13}}));
}

// Thousands of fields on the same bytes, as a developer directory may list them: one overlap
// that names each field once, in well under a second.
TEST(HostCoverageTest, HandlesManyClaimsOnTheSameBytes) {
  std::vector<Item> fields;
  // Comparing every pair of these fields would take about two billion steps.
  for (int i = 0; i < 65535; ++i)
    fields.push_back(Field("Directry[" + std::to_string(i) + "]", 100, 50));
  const Coverage coverage = ComputeCoverage(FileWith(fields), 150);
  ASSERT_EQ(coverage.overlapping.size(), 1u);
  EXPECT_EQ(coverage.overlapping[0].range, (ByteRange{100, 50}));
  EXPECT_EQ(coverage.overlapping[0].claimants.size(), 65535u);
  EXPECT_EQ(coverage.uncovered, (Ranges{{0, 100}}));
}

}  // namespace
}  // namespace zda::dump
