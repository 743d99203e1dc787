// Where tests reach into the plug-in's calls to the system: each allocation, each read of the
// analysed file and each seek may be refused, and open files and live blocks are counted. The
// plug-in that ships has no seam: every hook below is a constant, inlined even without
// optimisation, and the compiler leaves no trace of it. The testing and fuzz variants of the core
// are built with ZDA_FAULT_SEAM and link the counters (platform/testing/fault_counters.cpp).
//
// Seeks are counted here rather than in the file calls because most of them never reach the
// system: the read-ahead file serves them in memory, yet each stands for one seek of the C
// runtime, and a fault must be able to refuse any of them.
#pragma once

#include <cstdint>

namespace zda::platform::seam {

#if defined(ZDA_FAULT_SEAM)

struct FaultCounters {
  // Allocations: failAt = N refuses the Nth attempt since the last reset (1-based; 0 never);
  // with failFrom every attempt from the Nth on.
  long long allocationAttempts = 0;
  long long liveAllocations = 0;
  long long failAllocationAt = 0;
  bool failAllocationsFrom = false;
  // Files: a read whose byte range covers failReadAt fails; the seek numbered failSeekAt
  // (1-based, counted since the last reset) fails.
  std::int64_t failReadAt = -1;
  long long failSeekAt = 0;
  long long seekCount = 0;
  long long readCount = 0;
  long long openHandles = 0;
};

namespace detail {
extern FaultCounters counters;
}

[[nodiscard]] inline FaultCounters& Counters() noexcept {
  return detail::counters;
}

// Counts one allocation attempt; true when the fault refuses it.
[[nodiscard]] inline bool RefuseAllocation() noexcept {
  FaultCounters& c = detail::counters;
  ++c.allocationAttempts;
  if (c.failAllocationAt <= 0) return false;
  return c.failAllocationsFrom ? c.allocationAttempts >= c.failAllocationAt
                               : c.allocationAttempts == c.failAllocationAt;
}
inline void AllocationMade() noexcept {
  ++detail::counters.liveAllocations;
}
inline void AllocationFreed() noexcept {
  --detail::counters.liveAllocations;
}

inline void FileOpened() noexcept {
  ++detail::counters.openHandles;
}
inline void FileClosed() noexcept {
  --detail::counters.openHandles;
}

// Counts one read and tells whether the fault makes a read of count bytes fail; position gives
// where the read starts and is asked only while a read fault is armed, as finding it may cost a
// system call.
template <typename Position>
[[nodiscard]] bool RefuseRead(Position position, unsigned count) noexcept {
  FaultCounters& c = detail::counters;
  ++c.readCount;
  if (c.failReadAt < 0 || count == 0) return false;
  const std::int64_t at = position();
  return at <= c.failReadAt && c.failReadAt - at < count;
}

// Counts one seek; true when the fault refuses it.
[[nodiscard]] inline bool RefuseSeek() noexcept {
  FaultCounters& c = detail::counters;
  ++c.seekCount;
  return c.failSeekAt > 0 && c.seekCount == c.failSeekAt;
}

// How many seeks would succeed in a row before the fault refuses one. A caller that stands in
// for many seeks at once takes no more than that many, counts them with CountSeeks, and lets the
// next seek meet the fault.
[[nodiscard]] inline std::uint64_t SeeksBeforeRefusal() noexcept {
  const FaultCounters& c = detail::counters;
  if (c.failSeekAt <= c.seekCount) return UINT64_MAX;
  return static_cast<std::uint64_t>(c.failSeekAt - c.seekCount - 1);
}
inline void CountSeeks(std::uint64_t seeks) noexcept {
  detail::counters.seekCount += static_cast<long long>(seeks);
}

// Back to no faults and no counts; open handles and live blocks are kept, as they describe what
// is still open.
void ResetFaults() noexcept;
// Refuses the Nth allocation from now (or every one from the Nth on); 0 refuses none.
void FailAllocationAt(long long failAt, bool failFrom = false) noexcept;

#else

// Forced inline so that even an unoptimised build of the shipped plug-in keeps no copy of them.
#define ZDA_SEAM_HOOK [[gnu::always_inline]] constexpr

[[nodiscard]] ZDA_SEAM_HOOK bool RefuseAllocation() noexcept {
  return false;
}
ZDA_SEAM_HOOK void AllocationMade() noexcept {}
ZDA_SEAM_HOOK void AllocationFreed() noexcept {}
ZDA_SEAM_HOOK void FileOpened() noexcept {}
ZDA_SEAM_HOOK void FileClosed() noexcept {}
template <typename Position>
[[nodiscard]] ZDA_SEAM_HOOK bool RefuseRead(Position, unsigned) noexcept {
  return false;
}
[[nodiscard]] ZDA_SEAM_HOOK bool RefuseSeek() noexcept {
  return false;
}
[[nodiscard]] ZDA_SEAM_HOOK std::uint64_t SeeksBeforeRefusal() noexcept {
  return UINT64_MAX;
}
ZDA_SEAM_HOOK void CountSeeks(std::uint64_t) noexcept {}

#undef ZDA_SEAM_HOOK

#endif

}  // namespace zda::platform::seam
