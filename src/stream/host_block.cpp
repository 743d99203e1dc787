/*
 * Copies a whole stream into a new local-heap block, which passes to the caller when complete and
 * is freed otherwise.
 */
#include "stream/host_block.h"

#include <climits>

namespace zda {

HostBlockCopy CopyStreamToHostBlock(SFStream& stream, std::uint32_t extraBytes,
                                    HLOCAL* block) noexcept {
  *block = nullptr;
  if (stream.SetDirection(SF_DIR_READ) == 0) return HostBlockCopy::NOT_COPIED;
  const std::uint32_t size = stream.GetSize();
  HLOCAL allocated = LocalAlloc(HOST_BLOCK_FLAGS, SIZE_T{size} + extraBytes);
  if (allocated == nullptr) return HostBlockCopy::NO_MEMORY;
  void* bytes = LocalLock(allocated);
  // The INT_MAX test comes before the casts, so a larger size never reaches Read as a negative
  // count; a short read counts as failure.
  const bool complete = bytes != nullptr && size <= INT_MAX &&
                        stream.Read(static_cast<int>(size), bytes) == static_cast<int>(size);
  if (bytes != nullptr) LocalUnlock(allocated);
  if (!complete) {
    LocalFree(allocated);
    return HostBlockCopy::NOT_COPIED;
  }
  *block = allocated;
  return HostBlockCopy::COPIED;
}

}  // namespace zda
