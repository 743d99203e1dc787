/*
 * Centres the dialog once at start, then turns each way of closing it into an EndDialog result.
 */
#include "plugin/version_dialog.h"

namespace zda {

INT_PTR CALLBACK VersionDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
  switch (message) {
    case WM_INITDIALOG:
      CenterWindow(window);
      return 0;
    case WM_COMMAND:
      switch (LOWORD(wParam)) {
        case IDOK:
          EndDialog(window, IDOK);
          return 1;
        case IDCANCEL:
          EndDialog(window, IDCANCEL);
          return 1;
        default:
          return 0;
      }
    case WM_CLOSE:
      // Closing from the system menu gives the modal call the same result as OK, while Escape
      // gives IDCANCEL.
      EndDialog(window, IDOK);
      return 1;
    default:
      return 0;
  }
}

BOOL CenterWindow(HWND window) noexcept {
  if (window == nullptr) return 0;
  HWND desktop = GetDesktopWindow();
  if (desktop == nullptr) return 0;
  RECT desktopRect{};
  RECT windowRect{};
  GetWindowRect(desktop, &desktopRect);
  GetWindowRect(window, &windowRect);
  const int width = windowRect.right - windowRect.left;
  const int height = windowRect.bottom - windowRect.top;
  // The desktop starts at (0, 0); C++ division truncates toward zero, as odd sizes need.
  const int left = (desktopRect.right - width) / 2;
  // A window taller than the desktop gets a negative top: (600 - 701) / 2 is -50.
  const int top = (desktopRect.bottom - height) / 2;
  // Without SWP_NOZORDER the null second argument means HWND_TOP, so the window is also raised.
  SetWindowPos(window, nullptr, left, top, width, height, SWP_SHOWWINDOW);
  return 1;
}

}  // namespace zda
