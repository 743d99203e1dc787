// Local-memory blocks for the Linux plug-in. A handle addresses a small header followed by the
// block's bytes; the header keeps the size so that LocalSize can answer, and a lock count as
// Windows keeps one for movable blocks.
#include <cstring>

#include "platform/allocation.h"
#include "platform/platform.h"

namespace {

struct LocalBlockHeader {
  SIZE_T size;
  unsigned lockCount;
  unsigned magic;
  // The bytes follow, aligned like any allocation.
  alignas(std::max_align_t) unsigned char bytes[1];
};

constexpr unsigned LOCAL_BLOCK_MAGIC = 0x4C4D454Du;  // "LMEM"
constexpr SIZE_T HEADER_SIZE = offsetof(LocalBlockHeader, bytes);

LocalBlockHeader* HeaderOf(HLOCAL block) {
  auto* header = static_cast<LocalBlockHeader*>(block);
  if (header == nullptr || header->magic != LOCAL_BLOCK_MAGIC) return nullptr;
  return header;
}

}  // namespace

extern "C" {

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  if (bytes > static_cast<SIZE_T>(-1) - HEADER_SIZE) return nullptr;
  auto* header = static_cast<LocalBlockHeader*>(zda::AllocateBytes(HEADER_SIZE + bytes));
  if (header == nullptr) return nullptr;
  header->size = bytes;
  header->lockCount = 0;
  header->magic = LOCAL_BLOCK_MAGIC;
  if ((flags & LMEM_ZEROINIT) != 0) std::memset(header->bytes, 0, bytes);
  return header;
}

LPVOID LocalLock(HLOCAL block) {
  LocalBlockHeader* header = HeaderOf(block);
  if (header == nullptr) return nullptr;
  ++header->lockCount;
  return header->bytes;
}

BOOL LocalUnlock(HLOCAL block) {
  LocalBlockHeader* header = HeaderOf(block);
  if (header == nullptr || header->lockCount == 0) return 0;
  --header->lockCount;
  return header->lockCount != 0 ? 1 : 0;
}

HLOCAL LocalFree(HLOCAL block) {
  if (block == nullptr) return nullptr;
  LocalBlockHeader* header = HeaderOf(block);
  if (header == nullptr) return block;  // not ours: refuse, as Windows returns the handle
  header->magic = 0;
  zda::FreeBytes(header);
  return nullptr;
}

SIZE_T LocalSize(HLOCAL block) {
  LocalBlockHeader* header = HeaderOf(block);
  return header == nullptr ? 0 : header->size;
}

}  // extern "C"
