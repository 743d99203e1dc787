// Hands a stream's bytes to the host: the host frees its blocks with LocalFree, so whatever the
// plug-in returns lives in a block of the host's local heap.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "stream/sf_stream.h"

namespace zda {

// Moveable and zero-filled: the host locks the block itself, and a report's last byte stays NUL.
inline constexpr UINT HOST_BLOCK_FLAGS = LMEM_MOVEABLE | LMEM_ZEROINIT;

enum class HostBlockCopy {
  COPIED,      // the block holds every byte of the stream
  NO_MEMORY,   // the block could not be allocated; no code recorded
  NOT_COPIED,  // the stream could not be read whole; the stream has recorded its code
};

// Turns the stream to reading (which records stream code 0) and copies all of it into a new host
// block of its size plus extraBytes (zero-filled), stored behind block. Anything but COPIED leaves
// block null.
[[nodiscard]] HostBlockCopy CopyStreamToHostBlock(SFStream& stream, std::uint32_t extraBytes,
                                                  HLOCAL* block) noexcept;

}  // namespace zda
