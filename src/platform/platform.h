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

// The dialog services of the version dialog. Linux has no dialogs: DialogBoxParamA reports that
// none could be shown, and the others answer that there is no window (dialog_posix.cpp). Tests
// link recording doubles in their place (platform/testing/dialog_doubles.h). They stay inside
// the plug-in, unexported.
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr UINT SWP_SHOWWINDOW = 0x0040;

constexpr std::uint16_t LOWORD(WPARAM value) {
  return static_cast<std::uint16_t>(value & 0xFFFF);
}
// A resource named by number, as Windows passes it in place of a name.
inline LPCSTR MAKEINTRESOURCEA(std::uint16_t id) {
  return reinterpret_cast<LPCSTR>(static_cast<std::uintptr_t>(id));
}

extern "C" {
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam);
HWND GetDesktopWindow();
BOOL GetWindowRect(HWND window, RECT* rect);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
BOOL EndDialog(HWND dialog, INT_PTR result);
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
