#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>

#include "platform/crt_file.h"

namespace zda::platform {

int OpenForReading(const char* path) noexcept {
  if (path == nullptr) return -1;
  const int handle = ::_sopen(path, _O_RDONLY | _O_BINARY, _SH_DENYNO);
  if (handle >= 0) ++GetFileFaults().openHandles;
  return handle;
}

int ReadHandle(int handle, void* buffer, unsigned count) noexcept {
  if (ReadFaultCovers(::_telli64(handle), count)) return -1;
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
  --GetFileFaults().openHandles;
}

}  // namespace zda::platform
