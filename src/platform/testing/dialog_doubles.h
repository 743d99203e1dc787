// Recording doubles of the Windows dialog services, linked into the testing variant of the core
// in place of dialog_posix.cpp: tests set what they answer and read the calls they saw.
#pragma once

#include "platform/platform.h"

namespace zda::platform {

// What the doubles answer, and the calls they saw since the last reset.
struct DialogDoubles {
  // GetDesktopWindow's answer (null: no desktop) and the rectangles GetWindowRect gives for
  // the desktop and for any other window.
  HWND desktopWindow;
  RECT desktopRect;
  RECT windowRect;

  int dialogBoxCalls;
  HINSTANCE dialogBoxInstance;
  LPCSTR dialogBoxTemplate;
  HWND dialogBoxParent;
  DLGPROC dialogBoxProc;
  LPARAM dialogBoxInitParam;

  int setWindowPosCalls;
  HWND setWindowPosWindow;
  HWND setWindowPosInsertAfter;
  int setWindowPosX;
  int setWindowPosY;
  int setWindowPosWidth;
  int setWindowPosHeight;
  UINT setWindowPosFlags;

  int endDialogCalls;
  HWND endDialogWindow;
  INT_PTR endDialogResult;
};

DialogDoubles& GetDialogDoubles() noexcept;
// No calls seen; a 1024 by 768 desktop and a 100 by 50 window at the origin.
void ResetDialogDoubles() noexcept;

}  // namespace zda::platform
