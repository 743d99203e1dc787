#include "platform/crt_file.h"

namespace zda::platform {

namespace detail {
FileFaults fileFaults;
}

void ResetFileFaults() noexcept {
  FileFaults& faults = detail::fileFaults;
  const long long open = faults.openHandles;
  faults = FileFaults{};
  faults.openHandles = open;
}

bool ReadFaultCovers(std::int64_t position, unsigned count) noexcept {
  FileFaults& faults = detail::fileFaults;
  ++faults.readCount;
  if (faults.failReadAt < 0 || count == 0) return false;
  return position <= faults.failReadAt && faults.failReadAt - position < count;
}

}  // namespace zda::platform
