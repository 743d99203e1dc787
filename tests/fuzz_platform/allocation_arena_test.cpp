// The fuzz builds' allocation arena (allocation_arena.cpp) in place of the free store: blocks
// that behave like the free store's, memory taken back once no block is live, and, under
// AddressSanitizer (the linux-sanitize preset), every stray access to a block's surroundings or
// to a freed block reported as it would be on the sanitizer's own heap.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/allocation_store.h"

// gcc says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZDA_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZDA_TEST_UNDER_ASAN 1
#endif
#endif

namespace zda::platform {
namespace {

constexpr unsigned char FILL_BYTE = 0xBE;

struct Block {
  unsigned char* bytes;
  std::size_t size;
};

Block Allocate(std::size_t size) {
  return Block{static_cast<unsigned char*>(StoreAllocate(size)), size};
}

TEST(AllocationArenaTest, BlocksAreFilledAlignedApartAndTheArenaIsReusedWhenAllAreFree) {
  const std::size_t sizes[] = {0, 1, 15, 16, 17, 2000, 5000};
  std::vector<Block> blocks;
  for (const std::size_t size : sizes) {
    const Block block = Allocate(size);
    ASSERT_NE(block.bytes, nullptr) << size;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.bytes) % alignof(std::max_align_t), 0u);
    // Filled like the sanitizer's heap fills, up to 4096 bytes, so that reading bytes never
    // written gives the same answers on both.
    for (std::size_t i = 0; i < size && i < 4096; ++i) ASSERT_EQ(block.bytes[i], FILL_BYTE);
    blocks.push_back(block);
  }
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    for (std::size_t i = 0; i < blocks[n].size; ++i)
      blocks[n].bytes[i] = static_cast<unsigned char>(n);
  }
  for (std::size_t n = 0; n < blocks.size(); ++n) {
    for (std::size_t i = 0; i < blocks[n].size; ++i) {
      ASSERT_EQ(blocks[n].bytes[i], static_cast<unsigned char>(n)) << "block " << n << " overlaps";
    }
  }

  unsigned char* const first = blocks.front().bytes;
  for (std::size_t n = 0; n + 1 < blocks.size(); ++n) StoreFree(blocks[n].bytes);
  // One block still live: freed memory is not handed out again.
  const Block whileLive = Allocate(1);
  EXPECT_NE(whileLive.bytes, first);
  StoreFree(whileLive.bytes);
  StoreFree(blocks.back().bytes);
  const Block afterAll = Allocate(1);
  EXPECT_EQ(afterAll.bytes, first);
  StoreFree(afterAll.bytes);
}

TEST(AllocationArenaTest, BlockLargerThanTheArenaComesFromTheFreeStore) {
  const std::size_t size = std::size_t{300} << 20;
  const Block block = Allocate(size);
  ASSERT_NE(block.bytes, nullptr);
  block.bytes[0] = 1;
  block.bytes[size - 1] = 2;
  StoreFree(block.bytes);  // under the sanitizer, a free the free store did not expect would fail
  const Block small = Allocate(8);
  ASSERT_NE(small.bytes, nullptr);
  StoreFree(small.bytes);
}

TEST(AllocationArenaDeathTest, FreeingABlockTwiceAborts) {
  EXPECT_DEATH(
      {
        void* block = StoreAllocate(8);
        void* other = StoreAllocate(8);  // keeps the arena from being taken back in between
        StoreFree(block);
        StoreFree(block);
        StoreFree(other);
      },
      "freed twice");
}

TEST(AllocationArenaDeathTest, TheSanitizerSeesEveryStrayAccess) {
#ifndef ZDA_TEST_UNDER_ASAN
  GTEST_SKIP() << "needs AddressSanitizer (the linux-sanitize preset)";
#else
  struct Stray {
    const char* what;
    std::ptrdiff_t at;  // from the block's first byte; the block is 13 bytes
    bool freeFirst;
  };
  const Stray strays[] = {
      {"one byte past the end", 13, false},
      {"the guard after the block", 13 + 16, false},
      {"the byte before the block", -1, false},
      {"a freed block", 0, true},
  };
  for (const Stray& stray : strays) {
    EXPECT_DEATH(
        {
          auto* block = static_cast<volatile unsigned char*>(StoreAllocate(13));
          void* other = StoreAllocate(8);  // keeps the freed block's memory out of reuse
          if (stray.freeFirst) StoreFree(const_cast<unsigned char*>(block));
          const unsigned char byte = block[stray.at];
          StoreFree(other);
          (void)byte;
        },
        "use-after-poison")
        << stray.what;
  }
#endif
}

}  // namespace
}  // namespace zda::platform
