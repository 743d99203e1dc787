// The plug-in's memory for fuzz builds: one arena, handed out front to back and taken back whole
// as soon as no block of it is live, which is the case after every analysis. Under the free store
// of AddressSanitizer every block cost an allocation with a stack trace, a fill, a quarantine
// entry and a hook of the fuzzer, a third of the time of an input; here it costs a few stores.
//
// The sanitizer still sees every block as it would on its own heap: the bytes of a block are
// addressable only while the block is live, and each block sits between poisoned guards (its
// header before it, sixteen bytes and the padding after it), so reading past an end or after a
// free is reported ("use-after-poison") with the stack of the access. Blocks are filled with
// 0xBE as the sanitizer's allocator fills them, so that an input that reads bytes it never wrote
// behaves the same on both. A block that the arena cannot hold comes from the free store.
// One thread only, as an analysis is.
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/allocation_store.h"

// gcc says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define ZDA_ARENA_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZDA_ARENA_POISONS 1
#endif
#endif
#ifdef ZDA_ARENA_POISONS
#include <sanitizer/asan_interface.h>
#endif

namespace zda::platform {
namespace {

// Address space only: pages are touched as blocks reach them.
constexpr std::size_t ARENA_SIZE = std::size_t{1} << 28;
constexpr std::size_t GRANULE = 16;
constexpr std::size_t GUARD_SIZE = 16;
constexpr std::size_t FILL_LIMIT = 4096;
constexpr unsigned char FILL_BYTE = 0xBE;
constexpr std::uint32_t BLOCK_LIVE = 0x4C495645u;   // "LIVE"
constexpr std::uint32_t BLOCK_FREED = 0x46524545u;  // "FREE"

struct BlockHeader {
  std::uint64_t size;
  std::uint32_t state;
  std::uint32_t unused;
};
static_assert(sizeof(BlockHeader) == GRANULE);

unsigned char* arena = nullptr;
bool arenaUnavailable = false;
std::size_t used = 0;
long long liveBlocks = 0;

void Poison(const void* start, std::size_t size) noexcept {
#ifdef ZDA_ARENA_POISONS
  ASAN_POISON_MEMORY_REGION(start, size);
#else
  (void)start;
  (void)size;
#endif
}

void Unpoison(const void* start, std::size_t size) noexcept {
#ifdef ZDA_ARENA_POISONS
  ASAN_UNPOISON_MEMORY_REGION(start, size);
#else
  (void)start;
  (void)size;
#endif
}

// Headers lie in poisoned memory, so that the block before cannot overrun into one unseen.
__attribute__((no_sanitize("address"))) BlockHeader ReadHeader(const unsigned char* at) noexcept {
  BlockHeader header;
  std::memcpy(&header, at, sizeof header);
  return header;
}

__attribute__((no_sanitize("address"))) void WriteHeader(unsigned char* at,
                                                         BlockHeader header) noexcept {
  std::memcpy(at, &header, sizeof header);
}

bool MapArena() noexcept {
  if (arena != nullptr) return true;
  if (arenaUnavailable) return false;
  void* pages = mmap(nullptr, ARENA_SIZE, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (pages == MAP_FAILED) {
    arenaUnavailable = true;
    return false;
  }
  arena = static_cast<unsigned char*>(pages);
  return true;
}

bool InArena(const void* block) noexcept {
  const auto* bytes = static_cast<const unsigned char*>(block);
  return arena != nullptr && bytes >= arena && bytes < arena + ARENA_SIZE;
}

[[noreturn]] void RefuseFree(const void* block, const char* why) noexcept {
  std::fprintf(stderr, "allocation arena: free of %p refused: %s\n", block, why);
  std::abort();
}

}  // namespace

void* StoreAllocate(std::size_t size) noexcept {
  const std::size_t room = ARENA_SIZE - used;
  if (!MapArena() || size > room || room - size < 2 * GRANULE + GUARD_SIZE) {
    return ::operator new(size, std::nothrow);
  }
  const std::size_t padded = (size + GRANULE - 1) / GRANULE * GRANULE;
  unsigned char* header = arena + used;
  unsigned char* block = header + sizeof(BlockHeader);
  used += sizeof(BlockHeader) + padded + GUARD_SIZE;
  Poison(header, sizeof(BlockHeader) + padded + GUARD_SIZE);
  WriteHeader(header, BlockHeader{size, BLOCK_LIVE, 0});
  Unpoison(block, size);
  std::memset(block, FILL_BYTE, std::min(size, FILL_LIMIT));
  ++liveBlocks;
  return block;
}

void StoreFree(void* block) noexcept {
  if (block == nullptr) return;
  if (!InArena(block)) {
    ::operator delete(block);
    return;
  }
  auto* bytes = static_cast<unsigned char*>(block);
  if (bytes < arena + sizeof(BlockHeader) ||
      (reinterpret_cast<std::uintptr_t>(bytes) % GRANULE) != 0) {
    RefuseFree(block, "not the start of a block");
  }
  unsigned char* header = bytes - sizeof(BlockHeader);
  BlockHeader state = ReadHeader(header);
  if (state.state == BLOCK_FREED) RefuseFree(block, "freed twice");
  if (state.state != BLOCK_LIVE) RefuseFree(block, "not the start of a block");
  state.state = BLOCK_FREED;
  WriteHeader(header, state);
  Poison(block, static_cast<std::size_t>(state.size));
  // The last live block gone, the whole arena is free again; everything in it stays poisoned
  // until a new block takes it.
  if (--liveBlocks == 0) used = 0;
}

}  // namespace zda::platform
