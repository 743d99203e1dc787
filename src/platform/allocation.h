// Every allocation of the plug-in passes through here: failure is a null result, never an
// exception, and tests can make the Nth allocation fail and check that nothing leaks.
#pragma once

#include <cstddef>
#include <new>
#include <utility>

namespace zda {

[[nodiscard]] void* AllocateBytes(std::size_t size) noexcept;
void FreeBytes(void* block) noexcept;

template <class T, class... Args>
[[nodiscard]] T* CreateObject(Args&&... args) noexcept {
  void* storage = AllocateBytes(sizeof(T));
  if (storage == nullptr) return nullptr;
  return ::new (storage) T(std::forward<Args>(args)...);
}

template <class T>
void DestroyObject(T* object) noexcept {
  if (object == nullptr) return;
  object->~T();
  FreeBytes(object);
}

// Counters behind AllocateBytes, for tests. failAt = N makes the Nth allocation after the last
// reset fail (1-based); 0 never fails. failFrom = true makes every allocation from the Nth on
// fail.
struct AllocationCounters {
  long long attempts = 0;
  long long live = 0;
  long long failAt = 0;
  bool failFrom = false;
};

AllocationCounters& GetAllocationCounters() noexcept;
void ResetAllocationCounters(long long failAt = 0, bool failFrom = false) noexcept;

}  // namespace zda
