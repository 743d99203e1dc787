#include "platform/allocation.h"

#include "platform/allocation_store.h"

namespace zda {
namespace {
AllocationCounters counters;

bool ShouldFail() noexcept {
  if (counters.failAt <= 0) return false;
  return counters.failFrom ? counters.attempts >= counters.failAt
                           : counters.attempts == counters.failAt;
}
}  // namespace

void* AllocateBytes(std::size_t size) noexcept {
  ++counters.attempts;
  if (ShouldFail()) return nullptr;
  void* block = platform::StoreAllocate(size);
  if (block != nullptr) ++counters.live;
  return block;
}

void FreeBytes(void* block) noexcept {
  if (block == nullptr) return;
  --counters.live;
  platform::StoreFree(block);
}

AllocationCounters& GetAllocationCounters() noexcept {
  return counters;
}

void ResetAllocationCounters(long long failAt, bool failFrom) noexcept {
  counters.attempts = 0;
  counters.failAt = failAt;
  counters.failFrom = failFrom;
}

}  // namespace zda
