// SFStream and its block-pooled containers.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "error/last_error.h"
#include "platform/allocation.h"
#include "platform/fault_seam.h"
#include "stream/block_list.h"
#include "stream/pooled_list.h"
#include "stream/sf_stream.h"

namespace zda {
namespace {

// The factor 7 alone repeats every 256 bytes, so i / 251 is added to tell such places apart: byte
// 0 is 0 and byte 256 is 1. Chunk starts differ too, byte 2000 being 183, so swapped or repeated
// chunks show up in a comparison.
std::vector<std::uint8_t> Pattern(std::size_t count) {
  std::vector<std::uint8_t> bytes(count);
  for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

// Turning the stream to reading also rewinds it, so the copy starts at the first byte wherever the
// stream stood. The stream is left in the read direction, and a caller that wants to write again
// must turn it back.
std::vector<std::uint8_t> ReadAll(SFStream& stream) {
  std::vector<std::uint8_t> out(stream.GetSize());
  EXPECT_EQ(stream.SetDirection(SF_DIR_READ), 1);
  EXPECT_EQ(stream.Read(static_cast<int>(out.size()), out.data()), static_cast<int>(out.size()));
  return out;
}

class StreamTest : public ::testing::Test {
 protected:
  // Zero plants no failure and restarts the count of allocation attempts. Clearing it on both
  // sides keeps a planted failure from reaching the next test, even when an ASSERT leaves a test
  // early.
  void SetUp() override { platform::seam::FailAllocationAt(0); }
  void TearDown() override { platform::seam::FailAllocationAt(0); }
};

TEST_F(StreamTest, NewStreamIsEmptyAndReadsNothing) {
  SFStream stream;
  EXPECT_EQ(stream.Code(), SF_OK);
  EXPECT_EQ(stream.GetSize(), 0u);
  EXPECT_EQ(stream.SetDirection(SF_DIR_READ), 1);
  std::uint8_t byte;
  // The end of the data is reported as 0 bytes, unlike misuse, which gives -1.
  EXPECT_EQ(stream.Read(1, &byte), 0);
}

// Writes split at every size around the chunk boundary come back whole and in order, and a
// chunk is added only for a byte beyond a full one.
TEST_F(StreamTest, ChunkBoundaryKeepsBytesInOrder) {
  for (const std::size_t total : {1999u, 2000u, 2001u, 4000u, 4001u, 5000u}) {
    // A piece of 7000 is larger than each total, so the whole pattern goes in with one write; at
    // 5000 bytes that write alone crosses two chunk edges.
    for (const std::size_t piece : {1u, 3u, 1999u, 2000u, 2001u, 7000u}) {
      SFStream stream;
      const auto bytes = Pattern(total);
      for (std::size_t at = 0; at < total; at += piece) {
        const int count = static_cast<int>(std::min(piece, total - at));
        ASSERT_EQ(stream.Write(count, bytes.data() + at), count);
      }
      EXPECT_EQ(stream.GetSize(), total);
      // This is the total divided by 2000 and rounded up: 2000 bytes give 1 chunk, 2001 give 2,
      // and 4000 still give 2.
      EXPECT_EQ(stream.ChunkCount(), static_cast<int>((total + 1999) / 2000)) << total;
      EXPECT_EQ(ReadAll(stream), bytes) << total << " in pieces of " << piece;
    }
  }
}

TEST_F(StreamTest, ReadReturnsTheRemainderThenZero) {
  SFStream stream;
  const auto bytes = Pattern(2500);
  ASSERT_EQ(stream.Write(2500, bytes.data()), 2500);
  ASSERT_EQ(stream.SetDirection(SF_DIR_READ), 1);
  std::vector<std::uint8_t> out(3000);
  EXPECT_EQ(stream.Read(1000, out.data()), 1000);
  // 1500 of the 2500 bytes are left, and they lie on both sides of the chunk edge at 2000, so this
  // read has to pass from one chunk to the next.
  EXPECT_EQ(stream.Read(3000, out.data() + 1000), 1500);
  EXPECT_EQ(stream.Read(10, out.data()), 0);
  // A second rewind starts again at the first byte.
  ASSERT_EQ(stream.SetDirection(SF_DIR_READ), 1);
  EXPECT_EQ(stream.Read(3000, out.data()), 2500);
  out.resize(2500);
  EXPECT_EQ(out, bytes);
}

// The count comes back before anything is stored or fetched, so a negative result such as -5
// merely echoes the argument and is not the failure value -1.
TEST_F(StreamTest, ZeroAndNegativeCountsAreReturnedUnchanged) {
  SFStream stream;
  std::uint8_t byte = 1;
  EXPECT_EQ(stream.Write(0, &byte), 0);
  EXPECT_EQ(stream.Write(-5, &byte), -5);
  EXPECT_EQ(stream.GetSize(), 0u);
  ASSERT_EQ(stream.SetDirection(SF_DIR_READ), 1);
  EXPECT_EQ(stream.Read(0, &byte), 0);
  EXPECT_EQ(stream.Read(-3, &byte), -3);
}

TEST_F(StreamTest, WordsAreStoredLeastSignificantByteFirst) {
  SFStream stream;
  EXPECT_EQ(stream.Write16(640), 2);
  EXPECT_EQ(stream.Write32(640), 4);
  EXPECT_EQ(stream.Write16(0x12345678), 2);  // only the low 16 bits
  // 640 is 0x0280, hence 80 02 as a word and 80 02 00 00 as a double word; 0x12345678 is cut to
  // 0x5678 and stored as 78 56.
  EXPECT_EQ(ReadAll(stream), (std::vector<std::uint8_t>{0x80, 0x02, 0x80, 0x02, 0, 0, 0x78, 0x56}));
}

// A new stream starts out in the write direction, which is why the first read is refused without
// any call to SetDirection.
TEST_F(StreamTest, UseAgainstTheDirectionFailsWithTheDirectionCode) {
  SFStream stream;
  std::uint8_t byte = 0;
  EXPECT_EQ(stream.Read(1, &byte), -1);
  EXPECT_EQ(stream.Code(), SF_ERR_DIRECTION);
  ASSERT_EQ(stream.SetDirection(SF_DIR_READ), 1);
  EXPECT_EQ(stream.Write(1, &byte), -1);
  EXPECT_EQ(stream.Code(), SF_ERR_DIRECTION);
}

TEST_F(StreamTest, RewindForWritingKeepsOneChunkAndRecyclesNodes) {
  SFStream stream;
  const auto bytes = Pattern(5000);
  ASSERT_EQ(stream.Write(5000, bytes.data()), 5000);
  ASSERT_EQ(stream.ChunkCount(), 3);
  ASSERT_EQ(stream.SetDirection(SF_DIR_WRITE), 1);
  EXPECT_EQ(stream.GetSize(), 0u);
  EXPECT_EQ(stream.ChunkCount(), 1);
  // 4500 bytes take the two recycled nodes: the only allocations are the two chunks.
  platform::seam::FailAllocationAt(0);
  const auto again = Pattern(4500);
  // The first 2000 bytes go into the chunk the rewind kept; the other 2500 need two more chunks.
  ASSERT_EQ(stream.Write(4500, again.data()), 4500);
  EXPECT_EQ(platform::seam::Counters().allocationAttempts, 2);
  EXPECT_EQ(ReadAll(stream), again);
}

// The failure happens in the constructor, which stays silent; the first write is what reports it.
// Each later call replaces the code, so the code must be checked right after the call it belongs
// to.
TEST_F(StreamTest, FailedFirstChunkLeavesAStreamThatRefusesEverything) {
  platform::seam::FailAllocationAt(1);  // the first chunk
  const long long liveBefore = platform::seam::Counters().liveAllocations;
  {
    SFStream stream;
    EXPECT_EQ(stream.Code(), SF_OK) << "nothing is recorded";
    std::uint8_t byte = 0;
    EXPECT_EQ(stream.Write(1, &byte), -1);
    EXPECT_EQ(stream.Code(), SF_ERR_ALLOCATION);
    EXPECT_EQ(stream.SetDirection(SF_DIR_READ), 0);
    EXPECT_EQ(stream.Code(), SF_ERR_UNKNOWN);
    EXPECT_EQ(stream.Read(1, &byte), -1);
    EXPECT_EQ(stream.Code(), SF_ERR_NOT_INITIALIZED);
    EXPECT_EQ(stream.SetDirection(SF_DIR_WRITE), 0);
    EXPECT_EQ(stream.Code(), SF_ERR_UNKNOWN);
  }
  EXPECT_EQ(platform::seam::Counters().liveAllocations, liveBefore);
}

// At this point the chunk exists but no node holds it, so walking the list would not find it. The
// live count, compared after the stream is destroyed, shows that it was freed all the same.
TEST_F(StreamTest, FailedNodeForFirstChunkFreesTheChunk) {
  platform::seam::FailAllocationAt(2);  // the node pool's block header, after the chunk
  const long long liveBefore = platform::seam::Counters().liveAllocations;
  {
    SFStream stream;
    EXPECT_EQ(stream.Code(), SF_OK);
    std::uint8_t byte = 0;
    EXPECT_EQ(stream.Write(1, &byte), -1);
    EXPECT_EQ(stream.Code(), SF_ERR_ALLOCATION);
  }
  EXPECT_EQ(platform::seam::Counters().liveAllocations, liveBefore);
}

// Growth failing at each allocation it makes: the bytes already taken stay readable, later
// writes fail with code 1, and nothing leaks.
TEST_F(StreamTest, FailedGrowthKeepsWhatWasWritten) {
  const auto bytes = Pattern(25000);
  // 25000 bytes need 13 chunks, 12 beyond the one made by the constructor. A thirteenth attempt is
  // reached because the node pool has to grow as well.
  for (long long failAt = 1; failAt <= 13; ++failAt) {
    const long long liveBefore = platform::seam::Counters().liveAllocations;
    {
      SFStream stream;
      // Planted after the constructor has run, so that attempt 1 is the first one made by growth
      // and not the first chunk.
      platform::seam::FailAllocationAt(failAt);
      const int written = stream.Write(25000, bytes.data());
      ASSERT_EQ(written, -1) << failAt;
      EXPECT_EQ(stream.Code(), SF_ERR_ALLOCATION);
      const std::uint32_t kept = stream.GetSize();
      // Growth is tried when the last chunk is full, so what is kept is a whole number of chunks.
      EXPECT_EQ(kept % 2000, 0u);
      std::uint8_t byte = 0;
      EXPECT_EQ(stream.Write(1, &byte), -1);
      platform::seam::FailAllocationAt(0);
      std::vector<std::uint8_t> out(kept);
      ASSERT_EQ(stream.SetDirection(SF_DIR_READ), 1);
      EXPECT_EQ(stream.Read(static_cast<int>(kept), out.data()), static_cast<int>(kept));
      EXPECT_TRUE(std::equal(out.begin(), out.end(), bytes.begin()));
    }
    EXPECT_EQ(platform::seam::Counters().liveAllocations, liveBefore) << failAt;
  }
}

TEST(BlockListTest, PopOnEmptyIsNullAndBlocksAreReused) {
  // These tests have no fixture, so the fault and the attempt count are reset here; the counts
  // below rely on it.
  platform::seam::FailAllocationAt(0);
  BlockList<int> list(false, 10);
  EXPECT_EQ(list.Pop(), nullptr);
  // Ten items fill the first block, and the eleventh forces a second one.
  for (int i = 0; i < 11; ++i) ASSERT_NE(list.Push(i), nullptr);
  EXPECT_EQ(platform::seam::Counters().allocationAttempts, 4);  // two blocks: header and array each
  for (int i = 10; i >= 0; --i) {
    const int* slot = list.Pop();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(*slot, i);
  }
  EXPECT_EQ(list.Pop(), nullptr);
  EXPECT_EQ(list.Count(), 0);
  for (int i = 0; i < 11; ++i) ASSERT_NE(list.Push(i + 100), nullptr);
  // The count has not moved since the first round: blocks emptied by Pop stay with the list and
  // take the new items.
  EXPECT_EQ(platform::seam::Counters().allocationAttempts, 4);
  EXPECT_EQ(*list.Pop(), 110);
}

TEST(BlockListTest, FailedBlockLeavesTheListUnchanged) {
  // Attempt 1 is the block's header and attempt 2 its array. In the second case the header already
  // exists when the push fails, and the live count shows it is not leaked.
  for (long long failAt : {1, 2}) {
    platform::seam::FailAllocationAt(failAt);
    const long long liveBefore = platform::seam::Counters().liveAllocations;
    {
      BlockList<int> list(true, 10);
      EXPECT_EQ(list.Push(7), nullptr);
      EXPECT_EQ(list.Count(), 0);
      // The fault is lifted so that the same list can be tried again: a failed push must leave it
      // usable.
      platform::seam::FailAllocationAt(0);
      ASSERT_NE(list.Push(8), nullptr);
      EXPECT_EQ(*list.Pop(), 8);
    }
    EXPECT_EQ(platform::seam::Counters().liveAllocations, liveBefore);
  }
  platform::seam::FailAllocationAt(0);
}

TEST(PooledListTest, KeepsOrderAndReusesRemovedNodes) {
  PooledList<int> list;
  for (int i = 0; i < 25; ++i) ASSERT_NE(list.AddTail(i), nullptr);
  std::vector<int> seen;
  for (auto* node = list.Head(); node != nullptr; node = node->next) seen.push_back(node->payload);
  std::vector<int> expected(25);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(seen, expected);
  // Kept for its address, to be compared with the node that the next AddTail hands out.
  auto* tail = list.Tail();
  list.RemoveTail();
  EXPECT_EQ(list.Count(), 24);
  EXPECT_EQ(list.Tail()->payload, 23);
  EXPECT_EQ(list.Tail()->next, nullptr);
  EXPECT_EQ(list.AddTail(99), tail) << "the removed node comes back first";
  while (list.Count() > 0) list.RemoveTail();
  // Both ends must become null when the last node goes, or one would still point at a recycled
  // node.
  EXPECT_EQ(list.Head(), nullptr);
  EXPECT_EQ(list.Tail(), nullptr);
}

}  // namespace
}  // namespace zda
