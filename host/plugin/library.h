// The plug-in's file as a loaded library: its exports, and the functions that own its blocks.
// library_posix.cpp and library_windows.cpp implement it.
#pragma once

#include <filesystem>
#include <string>

#include "plugin_api.h"

namespace zda::dump {

// The loaded library; null with the loader's reason when it cannot be loaded.
void* OpenLibrary(const std::filesystem::path& file, std::string* reason);
void CloseLibrary(void* library);
void* FindExport(void* library, const char* name);

struct LocalMemory {
  LocalLockFn lock = nullptr;
  LocalUnlockFn unlock = nullptr;
  LocalFreeFn free = nullptr;
  LocalSizeFn size = nullptr;
};

// The functions that own the plug-in's blocks: the system's on Windows, the plug-in's own
// exports on Linux. The name of the first one missing when they cannot all be found.
bool FindLocalMemory(void* library, LocalMemory* out, std::string* missing);

}  // namespace zda::dump
