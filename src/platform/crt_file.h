// The C runtime's low-level file calls, as the plug-in uses them: open read-only in binary mode
// with sharing allowed, read, 64-bit seek and tell, close. On Windows they are the runtime's
// _sopen, _read, _lseeki64, _telli64 and _close; on Linux their POSIX counterparts.
#pragma once

#include <cstdint>

namespace zda::platform {

inline constexpr int SEEK_FROM_START = 0;
inline constexpr int SEEK_FROM_CURRENT = 1;
inline constexpr int SEEK_FROM_END = 2;

// A handle, or -1 when the file cannot be opened (a directory cannot be opened either).
[[nodiscard]] int OpenForReading(const char* path) noexcept;
// The number of bytes read, 0 at the end of the file, -1 on a read error.
[[nodiscard]] int ReadHandle(int handle, void* buffer, unsigned count) noexcept;
// The new position, or -1 when the seek fails (a position before the start of the file).
[[nodiscard]] std::int64_t SeekHandle(int handle, std::int64_t offset, int origin) noexcept;
[[nodiscard]] std::int64_t TellHandle(int handle) noexcept;
void CloseFile(int handle) noexcept;

// Faults injected by tests, and a count of open handles. A read whose byte range covers
// failReadAt fails; the seek numbered failSeekAt (1-based, counted by ConsumeSeekFault since the
// last reset) fails. Both are off by default.
struct FileFaults {
  std::int64_t failReadAt = -1;
  long long failSeekAt = 0;
  long long seekCount = 0;
  long long readCount = 0;
  long long openHandles = 0;
};

namespace detail {
extern FileFaults fileFaults;
}

inline FileFaults& GetFileFaults() noexcept {
  return detail::fileFaults;
}
void ResetFileFaults() noexcept;
// Counts one seek and tells whether an injected fault refuses it. Inline: the run-length scan
// seeks once per packet.
[[nodiscard]] inline bool ConsumeSeekFault() noexcept {
  FileFaults& faults = detail::fileFaults;
  ++faults.seekCount;
  return faults.failSeekAt > 0 && faults.seekCount == faults.failSeekAt;
}
// Counts one read and tells whether an injected fault makes a read of count bytes fail; position
// gives where the read starts, and is asked only while a read fault is armed, as finding it may
// cost the handle a system call.
template <typename Position>
[[nodiscard]] bool ReadFaultCovers(Position position, unsigned count) noexcept {
  FileFaults& faults = detail::fileFaults;
  ++faults.readCount;
  if (faults.failReadAt < 0 || count == 0) return false;
  const std::int64_t at = position();
  return at <= faults.failReadAt && faults.failReadAt - at < count;
}

}  // namespace zda::platform
