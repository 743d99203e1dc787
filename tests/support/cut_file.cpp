// Loaded before the C library with LD_PRELOAD: another process cuts the file short while zda-dump
// reads it after the analysis. The first read or mapping by zda-dump itself that reaches past
// ZDA_CUT_TO bytes of the file ZDA_CUT_FILE first cuts the file to that size (after the mapping,
// for a mapping). The plug-in opens its files non-blocking, which tells its reads apart: they are
// left alone, so that the analysis sees the whole file.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool FromPlugin(const void* caller) {
  Dl_info module{};
  return dladdr(caller, &module) != 0 && module.dli_fname != nullptr &&
         std::string_view(module.dli_fname).ends_with(".zda");
}

// Cuts the file behind descriptor when bytes up to end are about to be read from it.
void CutWhenReachedBy(int descriptor, off_t end, const void* caller) {
  if (FromPlugin(caller)) return;
  const char* text = std::getenv("ZDA_CUT_TO");
  const char* file = std::getenv("ZDA_CUT_FILE");
  if (text == nullptr || file == nullptr) return;
  const off_t cut = static_cast<off_t>(std::strtoll(text, nullptr, 10));
  struct stat status {};
  struct stat named {};
  if (fstat(descriptor, &status) != 0 || stat(file, &named) != 0 || status.st_dev != named.st_dev ||
      status.st_ino != named.st_ino || status.st_size <= cut || end <= cut) {
    return;
  }
  const int writer = open(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), O_WRONLY);
  if (writer < 0) return;
  (void)ftruncate(writer, cut);
  close(writer);
}

template <typename Function>
Function Real(const char* symbol) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, symbol));
}

ssize_t ReadAfterCut(const char* symbol, int descriptor, void* buffer, size_t count,
                     const void* caller) {
  const off_t position = lseek(descriptor, 0, SEEK_CUR);
  if (position >= 0) CutWhenReachedBy(descriptor, position + static_cast<off_t>(count), caller);
  const auto real = Real<ssize_t (*)(int, void*, size_t)>(symbol);
  return real != nullptr ? real(descriptor, buffer, count) : -1;
}

ssize_t ReadAtAfterCut(const char* symbol, int descriptor, void* buffer, size_t count, off_t offset,
                       const void* caller) {
  CutWhenReachedBy(descriptor, offset + static_cast<off_t>(count), caller);
  const auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>(symbol);
  return real != nullptr ? real(descriptor, buffer, count, offset) : -1;
}

void* MapThenCut(const char* symbol, void* address, size_t length, int protection, int flags,
                 int descriptor, off_t offset, const void* caller) {
  const auto real = Real<void* (*)(void*, size_t, int, int, int, off_t)>(symbol);
  void* mapped =
      real != nullptr ? real(address, length, protection, flags, descriptor, offset) : MAP_FAILED;
  if (descriptor >= 0) CutWhenReachedBy(descriptor, offset + static_cast<off_t>(length), caller);
  return mapped;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) ssize_t ReadCut(int, void*,
                                                                  size_t) __asm__("read");
extern "C" __attribute__((visibility("default"))) ssize_t ReadAtCut(int, void*, size_t,
                                                                    off_t) __asm__("pread");
extern "C" __attribute__((visibility("default"))) ssize_t ReadAt64Cut(int, void*, size_t,
                                                                      off_t) __asm__("pread64");
extern "C" __attribute__((visibility("default"))) void* MapCut(void*, size_t, int, int, int,
                                                               off_t) __asm__("mmap");
extern "C" __attribute__((visibility("default"))) void* Map64Cut(void*, size_t, int, int, int,
                                                                 off_t) __asm__("mmap64");

ssize_t ReadCut(int descriptor, void* buffer, size_t count) {
  return ReadAfterCut("read", descriptor, buffer, count, __builtin_return_address(0));
}

ssize_t ReadAtCut(int descriptor, void* buffer, size_t count, off_t offset) {
  return ReadAtAfterCut("pread", descriptor, buffer, count, offset, __builtin_return_address(0));
}

ssize_t ReadAt64Cut(int descriptor, void* buffer, size_t count, off_t offset) {
  return ReadAtAfterCut("pread64", descriptor, buffer, count, offset, __builtin_return_address(0));
}

void* MapCut(void* address, size_t length, int protection, int flags, int descriptor,
             off_t offset) {
  return MapThenCut("mmap", address, length, protection, flags, descriptor, offset,
                    __builtin_return_address(0));
}

void* Map64Cut(void* address, size_t length, int protection, int flags, int descriptor,
               off_t offset) {
  return MapThenCut("mmap64", address, length, protection, flags, descriptor, offset,
                    __builtin_return_address(0));
}
