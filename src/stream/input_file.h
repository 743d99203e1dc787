// The analysed file, opened read-only through the C runtime's file calls and read ahead in
// blocks. Reads, seeks and tells inside the block are served from memory, yet every result is
// exactly what unbuffered calls on the handle would give: the count read, 0 at the end of the
// file, -1 on a read error (a failing read-ahead falls back to reading just what was asked), the
// position after each call, and -1 for a seek before the start of the file.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/crt_file.h"
#include "platform/fault_seam.h"

namespace zda {

class InputFile {
 public:
  static constexpr unsigned READ_AHEAD_SIZE = 64 * 1024;

  InputFile() noexcept = default;
  ~InputFile() { Close(); }
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  [[nodiscard]] bool Open(const char* path) noexcept;
  [[nodiscard]] bool IsOpen() const noexcept { return handle_ >= 0; }
  void Close() noexcept;
  // The file is known to hold no more than bytes: the read-ahead block, not yet allocated, needs
  // no more room than that. Most files analysed are far smaller than a block, and the block is
  // allocated for every file.
  void LimitReadAhead(std::int64_t bytes) noexcept {
    if (buffer_ != nullptr || bytes <= 0) return;
    blockSize_ = bytes < READ_AHEAD_SIZE ? static_cast<unsigned>(bytes) : READ_AHEAD_SIZE;
  }

  // The bytes read (fewer at the end of the file), 0 at the end, -1 on a read error. Reads that
  // the read-ahead block holds whole are served inline: the run-length scan reads one byte per
  // packet.
  [[nodiscard]] int Read(void* destination, unsigned count) noexcept {
    if (count == 0 || !BufferHolds(count)) return ReadUnbuffered(destination, count);
    std::memcpy(destination, buffer_ + (position_ - bufferStart_), count);
    position_ += count;
    return static_cast<int>(count);
  }
  // The new position, or -1 when the seek fails; origin is one of platform::SEEK_FROM_*. A seek
  // from the current position only moves the position, so it is inline too.
  [[nodiscard]] std::int64_t Seek(std::int64_t offset, int origin) noexcept {
    if (origin != platform::SEEK_FROM_CURRENT || !IsOpen()) return SeekElsewhere(offset, origin);
    const std::int64_t from = position_;
    std::int64_t target;
    if (platform::seam::RefuseSeek() || __builtin_add_overflow(from, offset, &target) ||
        target < 0) {
      return -1;
    }
    position_ = target;
    return position_;
  }
  [[nodiscard]] std::int64_t Tell() const noexcept { return IsOpen() ? position_ : -1; }

  // The read-ahead bytes from the current position to the end of the block, for a caller that
  // walks many small fields in place instead of reading them one call each (the run-length
  // scan); empty when the block does not hold the position. Nothing is read to fill it.
  struct Window {
    const std::uint8_t* bytes;
    std::uint32_t size;
  };
  [[nodiscard]] Window BufferedWindow() const noexcept {
    if (!IsOpen() || !BufferHolds(1)) return {nullptr, 0};
    const auto offset = static_cast<std::uint32_t>(position_ - bufferStart_);
    std::uint32_t size = bufferLength_ - offset;
    // Every packet a walker takes from the window stands for a seek, and each packet's header is
    // a byte of the window: a window no longer than the seeks left before a refusal lets the
    // walker meet none.
    // (std::min: in the shipped variant the seeks left are a constant no window reaches.)
    size = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(size, platform::seam::SeeksBeforeRefusal()));
    return {buffer_ + offset, size};
  }
  // Moves forward past bytes that the caller walked in the window, as that many seeks forward
  // from the current position would, one after the other.
  void Advance(std::uint32_t bytes, std::uint64_t seeks) noexcept {
    position_ += bytes;
    platform::seam::CountSeeks(seeks);
  }

 private:
  // The block is empty (bufferLength_ 0) whenever no block is allocated or the file is closed.
  [[nodiscard]] bool BufferHolds(unsigned count) const noexcept {
    if (position_ < bufferStart_) return false;
    const std::int64_t offset = position_ - bufferStart_;
    return offset <= bufferLength_ && count <= bufferLength_ - offset;
  }
  [[nodiscard]] int ReadUnbuffered(void* destination, unsigned count) noexcept;
  [[nodiscard]] bool PlaceHandle(std::int64_t target) noexcept;
  [[nodiscard]] int ReadHandleAt(std::int64_t at, void* destination, unsigned count) noexcept;
  [[nodiscard]] int ReadDirect(void* destination, unsigned count) noexcept;
  [[nodiscard]] std::int64_t SeekElsewhere(std::int64_t offset, int origin) noexcept;

  int handle_ = -1;
  std::int64_t handleAt_ = -1;  // where the handle stands, -1 when not known
  std::int64_t position_ = 0;
  std::uint8_t* buffer_ = nullptr;  // null until the first read-ahead, or when memory ran out
  std::int64_t bufferStart_ = 0;
  unsigned bufferLength_ = 0;
  unsigned blockSize_ = READ_AHEAD_SIZE;  // the room allocated for the block
};

}  // namespace zda
