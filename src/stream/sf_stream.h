// The growable in-memory byte stream of an analysis (and of the text report). Bytes are
// appended in the write direction and copied out front to back in the read direction. Storage
// is a chain of 2000-byte chunks that never move once allocated, so growth never copies.
// The stream keeps the code of its own message table that it recorded last: 0 when it was made
// and at every switch of direction, the failure's code when an operation fails. The analysis
// hands that code up with the failure, and records it in the last-error state where it ends.
//
// Success convention of the family: Write, Write16, Write32 and Read return the byte count they
// were asked for on success and -1 on failure (Read fewer when the data ends first);
// SetDirection returns 1 on success and 0 on failure.
#pragma once

#include <cstdint>

#include "stream/pooled_list.h"

namespace zda {

enum class StreamDirection { READ = 0, WRITE = 1 };
inline constexpr StreamDirection SF_DIR_READ = StreamDirection::READ;
inline constexpr StreamDirection SF_DIR_WRITE = StreamDirection::WRITE;
inline constexpr std::uint32_t SF_CHUNK_SIZE = 2000;

// Stream codes, as the stream's message table numbers them.
inline constexpr std::int32_t SF_OK = 0;
inline constexpr std::int32_t SF_ERR_ALLOCATION = 1;
inline constexpr std::int32_t SF_ERR_DIRECTION = 2;
inline constexpr std::int32_t SF_ERR_NOT_INITIALIZED = 3;
inline constexpr std::int32_t SF_ERR_NO_DATA = 4;
inline constexpr std::int32_t SF_ERR_BUFFER_POINTER = 5;
inline constexpr std::int32_t SF_ERR_ARGUMENT = 6;
inline constexpr std::int32_t SF_ERR_UNKNOWN = 10;

class SFStream {
 public:
  using ChunkList = PooledList<std::uint8_t*>;

  SFStream() noexcept;
  ~SFStream();
  SFStream(const SFStream&) = delete;
  SFStream& operator=(const SFStream&) = delete;

  // count on success; count itself when it is 0 or negative (nothing written); -1 on failure.
  [[nodiscard]] int Write(int count, const void* bytes) noexcept;
  // Append the low 2 or all 4 bytes of value, least significant first; 2 or 4, or -1.
  [[nodiscard]] int Write16(std::uint32_t value) noexcept;
  [[nodiscard]] int Write32(std::uint32_t value) noexcept;
  // The bytes copied (fewer than count when the data ends first); count itself when it is 0 or
  // negative; -1 on failure.
  [[nodiscard]] int Read(int count, void* destination) noexcept;
  // 1 on success, 0 on failure; records code 0 first in every case.
  [[nodiscard]] int SetDirection(StreamDirection direction) noexcept;
  [[nodiscard]] std::uint32_t GetSize() const noexcept { return size_; }
  // The code recorded last (SF_OK or one of SF_ERR_*).
  [[nodiscard]] std::int32_t Code() const noexcept { return code_; }

  // For tests: the number of chunks linked now.
  [[nodiscard]] int ChunkCount() const noexcept { return chunks_.Count(); }

 private:
  [[nodiscard]] bool AddChunk() noexcept;

  ChunkList chunks_;
  ChunkList::Node* readNode_ = nullptr;
  std::uint8_t* currentChunk_ = nullptr;
  std::uint32_t chunkPosition_ = 0;
  std::uint32_t size_ = 0;
  std::uint32_t readPosition_ = 0;
  StreamDirection direction_ = StreamDirection::WRITE;
  std::int32_t code_ = SF_OK;
};

}  // namespace zda
