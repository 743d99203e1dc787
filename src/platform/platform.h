// The few Windows services the plug-in uses. On Windows they are the system's own; elsewhere
// this header declares our stand-ins (local_memory_posix.cpp, dialog_posix.cpp), which keep the
// same names and contracts so that the plug-in code is the same on every platform.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <windows.h>

#define ZDA_EXPORT
#else

using BOOL = int;
using UINT = unsigned int;
using DWORD = std::uint32_t;
using HLOCAL = void*;
using HWND = void*;
using HINSTANCE = void*;
using HMODULE = void*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using INT_PTR = std::intptr_t;
using LPCSTR = const char*;
using LPSTR = char*;
using LPVOID = void*;
using SIZE_T = std::size_t;

#define WINAPI
#define CALLBACK
#define ZDA_EXPORT __attribute__((visibility("default")))

constexpr UINT LMEM_FIXED = 0x0000;
constexpr UINT LMEM_MOVEABLE = 0x0002;
constexpr UINT LMEM_ZEROINIT = 0x0040;

struct RECT {
  std::int32_t left;
  std::int32_t top;
  std::int32_t right;
  std::int32_t bottom;
};

// Exported from the Linux plug-in so that any host can read and free the blocks it receives.
extern "C" {
ZDA_EXPORT HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
ZDA_EXPORT LPVOID LocalLock(HLOCAL block);
ZDA_EXPORT BOOL LocalUnlock(HLOCAL block);
ZDA_EXPORT HLOCAL LocalFree(HLOCAL block);
ZDA_EXPORT SIZE_T LocalSize(HLOCAL block);
}
#endif

namespace zda::platform {

// The byte that separates the folders of a path from the file name: only the backslash on
// Windows; on Linux the slash plays that role and the backslash is an ordinary byte.
#ifdef _WIN32
inline constexpr char PATH_SEPARATOR = '\\';
#else
inline constexpr char PATH_SEPARATOR = '/';
#endif

}  // namespace zda::platform
