// Linux: the plug-in is a shared object that exports the local-memory functions of its blocks.
#include <dlfcn.h>

#include <string>
#include <system_error>

#include "library.h"
#include "library_check.h"

namespace zda::dump {

namespace {

template <typename Function>
Function AsFunction(void* symbol) {
  return reinterpret_cast<Function>(symbol);
}

}  // namespace

void* OpenLibrary(const std::filesystem::path& file, std::string* reason) {
  if (!CheckLibraryFile(file, reason)) return nullptr;
  // A name without a slash would send dlopen searching the library path instead of this file.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  void* library = dlopen((error ? file : absolute).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = dlerror();
    *reason = why != nullptr ? why : "unknown reason";
  }
  return library;
}

void CloseLibrary(void* library) {
  if (library != nullptr) dlclose(library);
}

void* FindExport(void* library, const char* name) {
  return dlsym(library, name);
}

bool FindLocalMemory(void* library, LocalMemory* out, std::string* missing) {
  out->lock = AsFunction<LocalLockFn>(dlsym(library, "LocalLock"));
  out->unlock = AsFunction<LocalUnlockFn>(dlsym(library, "LocalUnlock"));
  out->free = AsFunction<LocalFreeFn>(dlsym(library, "LocalFree"));
  out->size = AsFunction<LocalSizeFn>(dlsym(library, "LocalSize"));
  if (out->lock == nullptr)
    *missing = "LocalLock";
  else if (out->unlock == nullptr)
    *missing = "LocalUnlock";
  else if (out->free == nullptr)
    *missing = "LocalFree";
  else if (out->size == nullptr)
    *missing = "LocalSize";
  else
    return true;
  return false;
}

}  // namespace zda::dump
