// The dialog services of the Linux plug-in. There is no window system to show a dialog on:
// DialogBoxParamA answers as Windows does when a dialog cannot be created, and the window
// functions answer that there is no such window.
#include "platform/platform.h"

extern "C" {

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR, HWND, DLGPROC, LPARAM) {
  return -1;
}

HWND GetDesktopWindow() {
  return nullptr;
}

BOOL GetWindowRect(HWND, RECT*) {
  return 0;
}

BOOL SetWindowPos(HWND, HWND, int, int, int, int, UINT) {
  return 0;
}

BOOL EndDialog(HWND, INT_PTR) {
  return 0;
}

}  // extern "C"
