#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/crt_file.h"
#include "platform/fault_seam.h"

namespace zda::platform {

// Only files on a disk: a pipe, the console (CON), NUL or a serial port would block a read or
// measure as nothing the analysis could use.
int OpenForReading(const char* path) noexcept {
  if (path == nullptr) return -1;
  const int handle = ::_sopen(path, _O_RDONLY | _O_BINARY, _SH_DENYNO);
  if (handle < 0) return -1;
  const auto system = reinterpret_cast<HANDLE>(::_get_osfhandle(handle));
  if (system == INVALID_HANDLE_VALUE || ::GetFileType(system) != FILE_TYPE_DISK) {
    ::_close(handle);
    return -1;
  }
  seam::FileOpened();
  return handle;
}

int ReadHandle(int handle, void* buffer, unsigned count) noexcept {
  if (seam::RefuseRead([handle] { return std::int64_t{::_telli64(handle)}; }, count)) return -1;
  return ::_read(handle, buffer, count);
}

std::int64_t SeekHandle(int handle, std::int64_t offset, int origin) noexcept {
  return ::_lseeki64(handle, offset, origin);
}

std::int64_t TellHandle(int handle) noexcept {
  return ::_telli64(handle);
}

void CloseFile(int handle) noexcept {
  if (handle < 0) return;
  ::_close(handle);
  seam::FileClosed();
}

}  // namespace zda::platform
