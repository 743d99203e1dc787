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

}  // namespace zda::platform
