/*
 * Stands in for the dialog services without touching a real window: the functions take their
 * answers from one file-wide object, or record their arguments in it. Tests reach that object
 * through GetDialogDoubles and restore it with ResetDialogDoubles, so answers and counts carry
 * over between tests until a reset.
 */
#include "platform/testing/dialog_doubles.h"

namespace zda::platform {
namespace {

// Any non-null value serves: the doubles only compare handles, never use them.
HWND const DESKTOP_WINDOW = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x10010));

DialogDoubles Defaults() noexcept {
  DialogDoubles defaults{};
  defaults.desktopWindow = DESKTOP_WINDOW;
  defaults.desktopRect = RECT{0, 0, 1024, 768};
  defaults.windowRect = RECT{0, 0, 100, 50};
  return defaults;
}

DialogDoubles doubles = Defaults();

}  // namespace

DialogDoubles& GetDialogDoubles() noexcept {
  return doubles;
}

void ResetDialogDoubles() noexcept {
  doubles = Defaults();
}

}  // namespace zda::platform

using zda::platform::doubles;

extern "C" {

INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                        LPARAM initParam) {
  ++doubles.dialogBoxCalls;
  doubles.dialogBoxInstance = instance;
  // Only the pointer is kept: it may be a number made by MAKEINTRESOURCEA, which must not be read
  // as text.
  doubles.dialogBoxTemplate = templateName;
  doubles.dialogBoxParent = parent;
  doubles.dialogBoxProc = dialogProc;
  doubles.dialogBoxInitParam = initParam;
  return -1;  // as Windows answers when the dialog cannot be created
}

HWND GetDesktopWindow() {
  return doubles.desktopWindow;
}

BOOL GetWindowRect(HWND window, RECT* rect) {
  // With desktopWindow set to null, passing GetDesktopWindow's answer here stops at this test, so
  // the null handle never matches the desktop and *rect stays untouched.
  if (window == nullptr || rect == nullptr) return 0;
  *rect = window == doubles.desktopWindow ? doubles.desktopRect : doubles.windowRect;
  return 1;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  ++doubles.setWindowPosCalls;
  doubles.setWindowPosWindow = window;
  doubles.setWindowPosInsertAfter = insertAfter;
  doubles.setWindowPosX = x;
  doubles.setWindowPosY = y;
  doubles.setWindowPosWidth = cx;
  doubles.setWindowPosHeight = cy;
  doubles.setWindowPosFlags = flags;
  return 1;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  ++doubles.endDialogCalls;
  doubles.endDialogWindow = dialog;
  doubles.endDialogResult = result;
  return 1;
}

}  // extern "C"
