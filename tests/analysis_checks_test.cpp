// The block checks are what the fuzz targets and the fault sweeps trust: each broken promise
// planted in a small block must be reported, and a sound block must pass.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/analysis_checks.h"

namespace zda::test {
namespace {

// Records as the block holds them: length byte, type byte, payload.
class BlockBytes {
 public:
  BlockBytes& Record(std::uint8_t type, const Bytes& payload) {
    bytes_.push_back(static_cast<std::uint8_t>(payload.size()));
    bytes_.push_back(type);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  BlockBytes& Name(int level, const std::string& name) {
    return Record(static_cast<std::uint8_t>(0x50 | level), Bytes(name.begin(), name.end()));
  }
  BlockBytes& Number(std::uint8_t type, std::uint32_t value) {
    return Record(type,
                  {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)});
  }
  BlockBytes& Item(int level, const std::string& name, std::uint32_t offset, std::uint32_t size) {
    return Name(level, name).Number(0x0F, offset).Number(0x1F, size);
  }
  Bytes bytes_;
};

TEST(BlockChecksTest, EachBrokenPromiseIsReported) {
  const auto file = [] { return BlockBytes().Name(0, "a.tga"); };
  struct Case {
    const char* what;
    Bytes block;
    const char* expected;  // part of a violation; empty for a sound block
  };
  const Case cases[] = {
      {"sound", file().Item(1, "Header", 0, 18).Record(0x2F, {1}).Record(0xE1, {}).bytes_, ""},
      {"item ends at the file's end", file().Item(1, "Data", 90, 10).bytes_, ""},
      {"no file name first", BlockBytes().Item(1, "x", 0, 1).bytes_, "does not start with a name"},
      {"cut record",
       [&] {
         Bytes bytes = file().Item(1, "Header", 0, 18).bytes_;
         bytes.pop_back();
         return bytes;
       }(),
       "runs past the end"},
      {"unknown type", file().Record(0xCF, {}).bytes_, "never writes"},
      {"short size", file().Name(1, "x").Number(0x0F, 0).Record(0x1F, {1}).bytes_,
       "holds 1 bytes instead of 4"},
      {"second level 0", file().Item(0, "again", 0, 1).bytes_, "second name at level 0"},
      {"level 15", file().Item(15, "deep", 0, 1).bytes_, "name at level 15"},
      {"offset without item", file().Record(0xE1, {}).Number(0x0F, 0).bytes_, "do not group"},
      {"offset alone", file().Name(1, "x").Number(0x0F, 0).bytes_,
       "offset or a size without the other"},
      {"value without offset", file().Name(1, "x").Record(0x2F, {1}).bytes_, "value but no offset"},
      {"past the file", file().Item(1, "Tail", 95, 6).bytes_, "ends past the file's 100 bytes"},
      {"offset past the file", file().Item(1, "Far", 101, 0).bytes_, "ends past the file"},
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
