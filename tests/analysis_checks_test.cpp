// The block checks are what the fuzz targets and the fault sweeps trust: each broken promise
// planted in a small block must be reported, and a sound block must pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/analysis_checks.h"
#include "support/block_builder.h"

namespace zda::test {
namespace {

TEST(BlockChecksTest, EachBrokenPromiseIsReported) {
  const auto file = [] { return BlockBuilder().Name("a.tga", 0); };
  struct Case {
    const char* what;
    Bytes block;
    const char* expected;  // part of a violation; empty for a sound block
  };
  const Case cases[] = {
      {"sound", file().Item("Header", 1, 0, 18).Record(0x2F, {1}).LevelMark(1), ""},
      {"item ends at the file's end", file().Item("Data", 1, 90, 10), ""},
      {"no file name first", BlockBuilder().Item("x", 1, 0, 1), "does not start with a name"},
      {"cut record",
       [&] {
         Bytes bytes = file().Item("Header", 1, 0, 18);
         bytes.pop_back();
         return bytes;
       }(),
       "runs past the end"},
      {"unknown type", file().Record(0xCF, {}), "never writes"},
      {"short size", file().Name("x", 1).Offset(0).Record(0x1F, {1}), "holds 1 bytes instead of 4"},
      {"second level 0", file().Item("again", 0, 0, 1), "second name at level 0"},
      {"level 15", file().Item("deep", 15, 0, 1), "name at level 15"},
      {"offset without item", file().LevelMark(1).Offset(0), "do not group"},
      {"offset alone", file().Name("x", 1).Offset(0), "offset or a size without the other"},
      {"value without offset", file().Name("x", 1).Record(0x2F, {1}), "value but no offset"},
      {"past the file", file().Item("Tail", 1, 95, 6), "ends past the file's 100 bytes"},
      {"offset past the file", file().Item("Far", 1, 101, 0), "ends past the file"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> violations;
    CheckBlock(c.block, 100, violations);
    if (std::string(c.expected).empty()) {
      EXPECT_TRUE(violations.empty()) << c.what << ": " << JoinViolations(violations);
    } else {
      const std::string joined = JoinViolations(violations);
      EXPECT_NE(joined.find(c.expected), std::string::npos) << c.what << ": " << joined;
    }
  }
}

}  // namespace
}  // namespace zda::test
