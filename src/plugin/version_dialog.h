// The version dialog: template IDD_VERSION_DIALOG of the plug-in's resources, run modally by
// ZDA_ShowVer and placed in the middle of the screen.
#pragma once

#include "platform/platform.h"

namespace zda {

// Centres on WM_INITDIALOG; OK, Escape (cancel) and closing from the system menu end the
// dialog. 1 for the messages it handled, 0 otherwise (also after WM_INITDIALOG, so that the
// system does not move the keyboard focus).
INT_PTR CALLBACK VersionDialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Moves window to the middle of the desktop, keeping its size, and shows it. 1 when it moved
// the window; 0 for a null window or when there is no desktop window.
BOOL CenterWindow(HWND window) noexcept;

}  // namespace zda
