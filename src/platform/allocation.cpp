/*
 * Puts the fault seam in front of the store: it may refuse a request, and hears of each block made
 * or freed.
 */
#include "platform/allocation.h"

#include "platform/allocation_store.h"
#include "platform/fault_seam.h"

namespace zda {

void* AllocateBytes(std::size_t size) noexcept {
  if (platform::seam::RefuseAllocation()) return nullptr;
  void* block = platform::StoreAllocate(size);
  // A failed request is not reported, so made and freed reports can balance.
  if (block != nullptr) platform::seam::AllocationMade();
  return block;
}

void FreeBytes(void* block) noexcept {
  if (block == nullptr) return;
  platform::seam::AllocationFreed();
  platform::StoreFree(block);
}

}  // namespace zda
