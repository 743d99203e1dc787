#include "stream/input_file.h"

#include <cstring>

#include "platform/allocation.h"

namespace zda {

bool InputFile::Open(const char* path) noexcept {
  Close();
  handle_ = platform::OpenForReading(path);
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

int InputFile::ReadDirect(void* destination, unsigned count) noexcept {
  if (platform::SeekHandle(handle_, position_, platform::SEEK_FROM_START) < 0) return -1;
  const int result = platform::ReadHandle(handle_, destination, count);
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
  if (platform::SeekHandle(handle_, position_, platform::SEEK_FROM_START) < 0) return -1;
  const int filled = platform::ReadHandle(handle_, buffer_, blockSize_);
  // The read-ahead reached further than the caller asked; an error there says nothing about
  // the bytes asked for, so read just those.
  if (filled < 0) return ReadDirect(destination, count);
  bufferStart_ = position_;
  bufferLength_ = static_cast<unsigned>(filled);
  const unsigned served = count < bufferLength_ ? count : bufferLength_;
  std::memcpy(destination, buffer_, served);
  position_ += served;
  return static_cast<int>(served);
}

std::int64_t InputFile::SeekElsewhere(std::int64_t offset, int origin) noexcept {
  if (!IsOpen() || platform::ConsumeSeekFault()) return -1;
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
      break;
    default:
      return -1;
  }
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

}  // namespace zda
