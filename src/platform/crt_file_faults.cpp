#include "platform/crt_file.h"

namespace zda::platform {
namespace {
FileFaults faults;
}

FileFaults& GetFileFaults() noexcept {
  return faults;
}

void ResetFileFaults() noexcept {
  const long long open = faults.openHandles;
  faults = FileFaults{};
  faults.openHandles = open;
}

bool ConsumeSeekFault() noexcept {
  ++faults.seekCount;
  return faults.failSeekAt > 0 && faults.seekCount == faults.failSeekAt;
}

bool ReadFaultCovers(std::int64_t position, unsigned count) noexcept {
  ++faults.readCount;
  if (faults.failReadAt < 0 || count == 0) return false;
  return position <= faults.failReadAt && faults.failReadAt - position < count;
}

}  // namespace zda::platform
