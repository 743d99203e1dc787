// The C++ allocation functions of the shared plug-in on Linux, on top of the C runtime's malloc
// and free. The plug-in needs nothing else of the C++ runtime, so it is linked in (a host then
// loads and relocates no libstdc++ for the plug-in); but the runtime's own operator new comes
// with its exception machinery, whose start-up allocation is never freed and would be lost each
// time a host unloads the plug-in. The plug-in only allocates with `new (std::nothrow)`: a
// failure is a null result, as the runtime's would be.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size == 0 ? 1 : size);
}

void operator delete(void* pointer) noexcept {
  std::free(pointer);
}

void operator delete[](void* pointer) noexcept {
  std::free(pointer);
}

void operator delete(void* pointer, std::size_t) noexcept {
  std::free(pointer);
}

void operator delete[](void* pointer, std::size_t) noexcept {
  std::free(pointer);
}
