// Every allocation of the plug-in passes through here: failure is a null result, never an
// exception. Tests refuse allocations through the fault seam (platform/fault_seam.h).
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

}  // namespace zda
