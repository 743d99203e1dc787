#include "stream/input_file.h"

#include <cstring>

#include "platform/allocation.h"

namespace zda {

bool InputFile::Open(const char* path) noexcept {
  Close();
  handle_ = platform::OpenForReading(path);
  handleAt_ = 0;
  position_ = 0;
  bufferLength_ = 0;
  blockSize_ = READ_AHEAD_SIZE;
  return IsOpen();
}

void InputFile::Close() noexcept {
  if (IsOpen()) platform::CloseFile(handle_);
  handle_ = -1;
  FreeBytes(buffer_);
  buffer_ = nullptr;
  bufferLength_ = 0;
}

// Puts the handle at target, sparing the system call when a read has left it there: the fills
// of a file read from start to end then cost one call each.
bool InputFile::PlaceHandle(std::int64_t target) noexcept {
  if (handleAt_ == target) return true;
  handleAt_ = platform::SeekHandle(handle_, target, platform::SEEK_FROM_START);
  return handleAt_ >= 0;
}

// Reads into destination from at, where the handle stands; the handle's position is known
// afterwards only when the read succeeded.
int InputFile::ReadHandleAt(std::int64_t at, void* destination, unsigned count) noexcept {
  const int result = platform::ReadHandle(handle_, destination, count);
  handleAt_ = result >= 0 ? at + result : -1;
  return result;
}

int InputFile::ReadDirect(void* destination, unsigned count) noexcept {
  if (!PlaceHandle(position_)) return -1;
  const int result = ReadHandleAt(position_, destination, count);
  if (result > 0) position_ += result;
  return result;
}

// Read reaches here for a count of 0 and for bytes beyond the read-ahead block.
int InputFile::ReadUnbuffered(void* destination, unsigned count) noexcept {
  if (!IsOpen()) return -1;
  if (count == 0) return 0;
  if (count > READ_AHEAD_SIZE / 2 || count > blockSize_) return ReadDirect(destination, count);
  if (buffer_ == nullptr) {
    buffer_ = static_cast<std::uint8_t*>(AllocateBytes(blockSize_));
    if (buffer_ == nullptr) return ReadDirect(destination, count);
  }
  bufferLength_ = 0;
  // A walk that skipped past the end of the block stands a little beyond the handle. The block
  // then starts where the handle stands: that spares a seek, and the block still holds the bytes
  // asked for.
  const bool readOn =
      handleAt_ >= 0 && handleAt_ < position_ && position_ - handleAt_ <= blockSize_ - count;
  const std::int64_t start = readOn ? handleAt_ : position_;
  if (!PlaceHandle(start)) return -1;
  const int filled = ReadHandleAt(start, buffer_, blockSize_);
  // The read-ahead reached further than the caller asked; an error there says nothing about
  // the bytes asked for, so read just those.
  if (filled < 0) return ReadDirect(destination, count);
  bufferStart_ = start;
  bufferLength_ = static_cast<unsigned>(filled);
  const auto offset = static_cast<unsigned>(position_ - start);
  if (offset >= bufferLength_) return 0;  // the file ends before the position
  const unsigned served = count < bufferLength_ - offset ? count : bufferLength_ - offset;
  std::memcpy(destination, buffer_ + offset, served);
  position_ += served;
  return static_cast<int>(served);
}

std::int64_t InputFile::SeekElsewhere(std::int64_t offset, int origin) noexcept {
  if (!IsOpen() || platform::seam::RefuseSeek()) return -1;
  std::int64_t target;
  switch (origin) {
    case platform::SEEK_FROM_START:
      target = offset;
      break;
    case platform::SEEK_FROM_CURRENT:
      if (__builtin_add_overflow(position_, offset, &target)) return -1;
      break;
    case platform::SEEK_FROM_END:
      target = platform::SeekHandle(handle_, offset, platform::SEEK_FROM_END);
      handleAt_ = target;
      break;
    default:
      return -1;
  }
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace zda
