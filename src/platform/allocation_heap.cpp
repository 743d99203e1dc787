/*
 * Takes blocks straight from the C++ free store.
 */
#include <new>

#include "platform/allocation_store.h"

namespace zda::platform {

void* StoreAllocate(std::size_t size) noexcept {
  // Plain new would throw when memory runs out, ending the program in this noexcept function.
  return ::operator new(size, std::nothrow);
}

void StoreFree(void* block) noexcept {
  ::operator delete(block);
}

}  // namespace zda::platform
