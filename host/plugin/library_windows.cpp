// Windows: the plug-in is a DLL loaded with LoadLibrary, and its blocks are the system's local
// memory.
#include <windows.h>

#include <string>

#include "host/system/windows_text.h"
#include "library.h"
#include "library_check.h"

namespace zda::dump {

void* OpenLibrary(const std::filesystem::path& file, std::string* reason) {
  if (!CheckLibraryFile(file, reason)) return nullptr;
  HMODULE library = LoadLibraryW(file.wstring().c_str());
  if (library == nullptr) *reason = SystemMessage(GetLastError());
  return reinterpret_cast<void*>(library);
}

void CloseLibrary(void* library) {
  if (library != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(library));
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

namespace {

// SIZE_T is unsigned long on 32-bit Windows, not size_t: the function needs a wrapper.
std::size_t ZDA_STDCALL LocalSizeOf(LocalHandle block) {
  return LocalSize(block);
}

}  // namespace

bool FindLocalMemory(void* /*library*/, LocalMemory* out, std::string* /*missing*/) {
  out->lock = &LocalLock;
  out->unlock = &LocalUnlock;
  out->free = &LocalFree;
  out->size = &LocalSizeOf;
  return true;
}

}  // namespace zda::dump
