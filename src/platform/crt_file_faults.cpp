/*
 * Holds the shared file-fault state and resets it.
 */
#include "platform/crt_file.h"

namespace zda::platform {

namespace detail {
FileFaults fileFaults;
}

void ResetFileFaults() noexcept {
  FileFaults& faults = detail::fileFaults;
  // Carried over the reset, since handles open before it stay open.
  const long long open = faults.openHandles;
  faults = FileFaults{};
  faults.openHandles = open;
}

}  // namespace zda::platform
