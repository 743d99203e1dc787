// The counters behind the fault seam, linked only into the testing and fuzz variants of the core.
#include "platform/fault_seam.h"

namespace zda::platform::seam {

namespace detail {
FaultCounters counters;
}

void ResetFaults() noexcept {
  FaultCounters& c = detail::counters;
  const long long open = c.openHandles;
  const long long live = c.liveAllocations;
  c = FaultCounters{};
  c.openHandles = open;
  c.liveAllocations = live;
}

void FailAllocationAt(long long failAt, bool failFrom) noexcept {
  FaultCounters& c = detail::counters;
  c.allocationAttempts = 0;
  c.failAllocationAt = failAt;
  c.failAllocationsFrom = failFrom;
}

}  // namespace zda::platform::seam
