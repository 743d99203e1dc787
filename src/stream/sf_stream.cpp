/*
 * Stores a byte stream in a linked chain of fixed-size chunks, filled at the tail and read from
 * the head. Writing and reading share currentChunk_ and chunkPosition_, so only one direction
 * works at a time and SetDirection must be called between them. Switching to read rewinds to the
 * first byte and keeps the contents; switching to write, even from write, empties the stream.
 * size_ counts the bytes written and bounds every read.
 */
#include "stream/sf_stream.h"

#include <algorithm>
#include <cstring>

#include "platform/allocation.h"

namespace zda {
namespace {

std::uint8_t* AllocateChunk() noexcept {
  return static_cast<std::uint8_t*>(AllocateBytes(SF_CHUNK_SIZE));
}

}  // namespace

SFStream::SFStream() noexcept {
  currentChunk_ = AllocateChunk();
  if (currentChunk_ == nullptr) return;  // every Write will fail with code 1
  // The chunk is not yet linked if this fails, so the destructor would not find it; it has to be
  // freed here.
  if (chunks_.AddTail(currentChunk_) == nullptr) {
    FreeBytes(currentChunk_);
    currentChunk_ = nullptr;
  }
}

// The stream owns the chunk memory the nodes point to, so it frees each payload itself.
SFStream::~SFStream() {
  for (ChunkList::Node* node = chunks_.Head(); node != nullptr; node = node->next) {
    FreeBytes(node->payload);
  }
}

bool SFStream::AddChunk() noexcept {
  // Growth is allowed only from an exactly full chunk, since Read moves to the next node only
  // after 2000 bytes and would take a gap for data.
  if (chunkPosition_ != SF_CHUNK_SIZE) {
    code_ = SF_ERR_BUFFER_POINTER;
    return false;
  }
  currentChunk_ = AllocateChunk();
  if (currentChunk_ == nullptr) {
    code_ = SF_ERR_ALLOCATION;
    return false;
  }
  if (chunks_.AddTail(currentChunk_) == nullptr) {
    FreeBytes(currentChunk_);
    // The null pointer makes later writes fail with the allocation code until SetDirection selects
    // a linked chunk again.
    currentChunk_ = nullptr;
    code_ = SF_ERR_ALLOCATION;
    return false;
  }
  chunkPosition_ = 0;
  return true;
}

int SFStream::Write(int count, const void* bytes) noexcept {
  if (direction_ == SF_DIR_READ) {
    code_ = SF_ERR_DIRECTION;
    return -1;
  }
  if (currentChunk_ == nullptr) {
    code_ = SF_ERR_ALLOCATION;
    return -1;
  }
  if (count <= 0) return count;
  const auto* source = static_cast<const std::uint8_t*>(bytes);
  auto left = static_cast<std::uint32_t>(count);
  // A chunk is added only when a byte must go beyond a full one, so a stream of exactly 2000
  // bytes keeps one chunk.
  while (left > 0) {
    // A failure here can follow a partial copy: the bytes already placed stay in the stream and in
    // size_, although the call returns -1.
    if (chunkPosition_ >= SF_CHUNK_SIZE && !AddChunk()) return -1;
    // With 1990 bytes in the chunk, a write of 30 copies 10, adds a chunk, then copies 20.
    const std::uint32_t span = std::min(left, SF_CHUNK_SIZE - chunkPosition_);
    std::memcpy(currentChunk_ + chunkPosition_, source, span);
    chunkPosition_ += span;
    size_ += span;
    source += span;
    left -= span;
  }
  return count;
}

int SFStream::Write16(std::uint32_t value) noexcept {
  const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value),
                                 static_cast<std::uint8_t>(value >> 8)};
  return Write(2, bytes) == 2 ? 2 : -1;
}

int SFStream::Write32(std::uint32_t value) noexcept {
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  return Write(4, bytes) == 4 ? 4 : -1;
}

int SFStream::Read(int count, void* destination) noexcept {
  if (direction_ != SF_DIR_READ) {
    code_ = SF_ERR_DIRECTION;
    return -1;
  }
  if (readNode_ == nullptr) {
    code_ = SF_ERR_NOT_INITIALIZED;
    return -1;
  }
  if (currentChunk_ == nullptr) {
    code_ = SF_ERR_NO_DATA;
    return -1;
  }
  if (count <= 0) return count;
  auto* target = static_cast<std::uint8_t*>(destination);
  std::uint32_t copied = 0;
  const auto wanted = static_cast<std::uint32_t>(count);
  while (copied < wanted) {
    // Tested before the chunk step, so a stream of exactly 2000 bytes ends normally instead of
    // failing for want of a second chunk.
    if (readPosition_ >= size_) return static_cast<int>(copied);
    if (chunkPosition_ >= SF_CHUNK_SIZE) {
      if (readNode_->next == nullptr) {
        code_ = SF_ERR_BUFFER_POINTER;
        return -1;
      }
      readNode_ = readNode_->next;
      currentChunk_ = readNode_->payload;
      chunkPosition_ = 0;
    }
    // The span stops at the request, the end of the data or the end of the chunk, whichever is
    // nearest: from position 1900 of 2100 bytes, a request for 300 copies 100, then 100, and
    // returns 200.
    const std::uint32_t span =
        std::min({wanted - copied, size_ - readPosition_, SF_CHUNK_SIZE - chunkPosition_});
    std::memcpy(target + copied, currentChunk_ + chunkPosition_, span);
    chunkPosition_ += span;
    readPosition_ += span;
    copied += span;
  }
  return count;
}

int SFStream::SetDirection(StreamDirection direction) noexcept {
  code_ = SF_OK;
  direction_ = direction;
  if (direction == SF_DIR_READ) {
    readNode_ = chunks_.Head();
    if (readNode_ == nullptr) {
      code_ = SF_ERR_UNKNOWN;
      return 0;
    }
    readPosition_ = 0;
    currentChunk_ = readNode_->payload;
    chunkPosition_ = 0;
    return 1;
  }
  if (chunks_.Tail() == nullptr) {
    code_ = SF_ERR_UNKNOWN;
    return 0;
  }
  // Keep the first chunk; the others go back, their nodes waiting for the next growth.
  while (chunks_.Tail() != chunks_.Head()) {
    // The payload is freed first, while the tail node still gives access to it.
    FreeBytes(chunks_.Tail()->payload);
    chunks_.RemoveTail();
  }
  // This also restores a usable chunk after a failed growth had left the pointer null.
  currentChunk_ = chunks_.Head()->payload;
  size_ = 0;
  chunkPosition_ = 0;
  return 1;
}

}  // namespace zda
