// Where AllocateBytes takes its memory from. The plug-in that ships and the tests use the C++
// free store (allocation_heap.cpp); fuzz builds may use an arena instead (allocation_arena.cpp),
// chosen at build time.
#pragma once

#include <cstddef>

namespace zda::platform {

// Null when no memory is left; a size of 0 still gives a distinct block.
[[nodiscard]] void* StoreAllocate(std::size_t size) noexcept;
// Accepts only blocks from StoreAllocate, each once.
void StoreFree(void* block) noexcept;

}  // namespace zda::platform
