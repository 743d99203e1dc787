#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

#include "platform/crt_file.h"
#include "platform/fault_seam.h"

// Files up to 4 GiB less one byte are analysed: a 32-bit target needs _FILE_OFFSET_BITS=64,
// which CMakeLists.txt sets, or lseek fails past 2 GiB.
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits wide: build with _FILE_OFFSET_BITS=64");

namespace zda::platform {

// Opened without blocking: a FIFO would otherwise wait in open for a writer, and a device may
// wait for its line. Only a regular file is kept, and it reads as ever once the flag is off.
int OpenForReading(const char* path) noexcept {
  if (path == nullptr) return -1;
  const int handle = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (handle < 0) return -1;
  struct stat status {};
  const int flags = ::fcntl(handle, F_GETFL);
  if (::fstat(handle, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
      ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    ::close(handle);
    return -1;
  }
  seam::FileOpened();
  return handle;
}

int ReadHandle(int handle, void* buffer, unsigned count) noexcept {
  if (seam::RefuseRead([handle] { return std::int64_t{::lseek(handle, 0, SEEK_CUR)}; }, count)) {
    return -1;
  }
  ssize_t result;
  do {
    result = ::read(handle, buffer, count);
  } while (result < 0 && errno == EINTR);
  return result < 0 ? -1 : static_cast<int>(result);
}

std::int64_t SeekHandle(int handle, std::int64_t offset, int origin) noexcept {
  const int whence = origin == SEEK_FROM_END       ? SEEK_END
                     : origin == SEEK_FROM_CURRENT ? SEEK_CUR
                                                   : SEEK_SET;
  const off_t result = ::lseek(handle, static_cast<off_t>(offset), whence);
  return result < 0 ? -1 : static_cast<std::int64_t>(result);
}

std::int64_t TellHandle(int handle) noexcept {
  return SeekHandle(handle, 0, SEEK_FROM_CURRENT);
}

void CloseFile(int handle) noexcept {
  if (handle < 0) return;
  ::close(handle);
  seam::FileClosed();
}

}  // namespace zda::platform
