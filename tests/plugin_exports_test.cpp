// ZDA_GetHeadAnalyzedData as the host calls it: arguments, result and handles.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "error/last_error.h"
#include "plugin/exports.h"
#include "support/records.h"
#include "support/temp_files.h"

namespace zda {
namespace {

using test::Bytes;

// The smallest complete TGA file: one uncompressed true-colour pixel, no footer.
Bytes OnePixelTga() {
  Bytes file;
  file.push_back(0);             // image id length
  file.push_back(0);             // no colour map
  file.push_back(2);             // uncompressed true-colour
  test::PutU16LE(file, 0);       // colour map first entry
  test::PutU16LE(file, 0);       // colour map length
  file.push_back(0);             // colour map entry size
  test::PutU16LE(file, 0);       // x origin
  test::PutU16LE(file, 0);       // y origin
  test::PutU16LE(file, 1);       // width
  test::PutU16LE(file, 1);       // height
  file.push_back(24);            // pixel depth
  file.push_back(0);             // descriptor
  test::PutFill(file, 3, 0x80);  // the pixel
  return file;
}

HLOCAL Handle(std::uintptr_t value) {
  return reinterpret_cast<HLOCAL>(value);
}

// The block behind a handle, freed afterwards.
Bytes TakeBlock(HLOCAL block) {
  const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(block));
  Bytes copy(bytes, bytes + LocalSize(block));
  LocalUnlock(block);
  LocalFree(block);
  return copy;
}

class GetHeadAnalyzedDataTest : public ::testing::Test {
 protected:
  test::TempDir dir;
};

TEST_F(GetHeadAnalyzedDataTest, NullPathIsRefusedWithCodeOne) {
  const HLOCAL sentinel = Handle(0x5A5A);
  HLOCAL data = sentinel;
  HLOCAL report = sentinel;
  EXPECT_EQ(ZDA_GetHeadAnalyzedData(nullptr, &data, nullptr, 0, 0, &report), 0u);
  EXPECT_EQ(data, sentinel);
  EXPECT_EQ(report, nullptr);
  EXPECT_EQ(CurrentLastError().table, MessageTable::PLUGIN);
  EXPECT_EQ(CurrentLastError().code, PLUGIN_ERR_ARGUMENT);
}

TEST_F(GetHeadAnalyzedDataTest, NullDataHandleIsRefusedWithCodeOne) {
  const std::string path = dir.Write("x.tga", OnePixelTga());
  EXPECT_EQ(ZDA_GetHeadAnalyzedData(path.c_str(), nullptr, nullptr, 0, 0, nullptr), 0u);
  EXPECT_EQ(CurrentLastError().table, MessageTable::PLUGIN);
  EXPECT_EQ(CurrentLastError().code, PLUGIN_ERR_ARGUMENT);
}

TEST_F(GetHeadAnalyzedDataTest, ResultIsTheBlockSizeWhateverTheCallbackArguments) {
  const std::string path = dir.Write("one.tga", OnePixelTga());
  struct CallbackCase {
    const char* label;
    void* callback;
    DWORD value;
    DWORD kind;
  };
  int hostFunction = 0;  // stands for a host callback the plug-in must never call
  const CallbackCase cases[] = {
      {"null callback", nullptr, 0, 0},
      {"host callback", &hostFunction, 0xFFFFFFFFu, 7},
  };
  Bytes first;
  for (const CallbackCase& row : cases) {
    SCOPED_TRACE(row.label);
    HLOCAL data = nullptr;
    const DWORD size =
        ZDA_GetHeadAnalyzedData(path.c_str(), &data, row.callback, row.value, row.kind, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(size, LocalSize(data));
    EXPECT_GE(size, 2u);
    const Bytes block = TakeBlock(data);
    const auto items = test::ParseItems(block);
    ASSERT_TRUE(items.has_value());
    ASSERT_FALSE(items->empty());
    EXPECT_EQ(items->front().name, "one.tga");
    EXPECT_EQ(items->front().level, 0);
    if (first.empty()) first = block;
    EXPECT_EQ(block, first);
    // A successful analysis ends on the stream's code 0.
    EXPECT_EQ(CurrentLastError().table, MessageTable::STREAM);
    EXPECT_EQ(CurrentLastError().code, 0);
  }
}

}  // namespace
}  // namespace zda
