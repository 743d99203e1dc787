// Loaded before the C library with LD_PRELOAD: reading a folder fails with EIO once
// ZDA_READDIR_FAIL_AFTER entries have been read, as a failing disk or a network folder that goes
// away does part way through a walk. The two entry points are named by their symbols, since the
// C library's header may make either name stand for the other.
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace {

long entriesRead = 0;

void* ReadOrFail(const char* symbol, void* folder) {
  using Read = void* (*)(void*);
  const char* text = std::getenv("ZDA_READDIR_FAIL_AFTER");
  const long limit = text != nullptr ? std::strtol(text, nullptr, 10) : -1;
  if (limit >= 0 && entriesRead >= limit) {
    errno = EIO;
    return nullptr;
  }
  const auto real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, symbol));
  void* entry = real != nullptr ? real(folder) : nullptr;
  if (entry != nullptr) ++entriesRead;
  return entry;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* ReaddirFault(void* folder) __asm__(
    "readdir");
extern "C" __attribute__((visibility("default"))) void* Readdir64Fault(void* folder) __asm__(
    "readdir64");

void* ReaddirFault(void* folder) {
  return ReadOrFail("readdir", folder);
}

void* Readdir64Fault(void* folder) {
  return ReadOrFail("readdir64", folder);
}
