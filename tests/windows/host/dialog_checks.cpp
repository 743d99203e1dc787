/*
 * Shows the plug-in's version dialog on a second thread, since that call returns only once the
 * dialog is closed, while the calling thread finds the window, inspects it and closes it by mouse,
 * keyboard or message. The two threads share one DialogThread a round: an event says that its
 * owner field is settled, and the end of the thread says that its results are. Failed checks are
 * recorded and the round goes on where it can, so that each dialog still gets closed.
 */
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/host_modes.h"
#include "host/plugin_library.h"
#include "plugin/plugin_info.h"
#ifdef __i386__
#include "host/i386/stack_call.h"
#endif

namespace zda::wine {
namespace {

// The class Windows gives its own dialog boxes. WaitForDialog looks for class and caption
// together, so a dialog whose caption differs from the next line counts as never shown.
constexpr wchar_t DIALOG_CLASS[] = L"#32770";
constexpr wchar_t DIALOG_CAPTION[] = L"ZDA_IMG.zda Infomation";
constexpr wchar_t VERSION_LINE[] = L"ZDA_IMG.zda ver.0.01\u03B2. TGA/RAS file analyzer Plug-In";

// Upper bounds, not fixed delays: the polling loops look again every POLL_MS, so 20000 ms allows
// about 400 looks for the dialog.
constexpr DWORD APPEAR_TIMEOUT_MS = 20000;
constexpr DWORD SCREENSHOT_TIMEOUT_MS = 30000;
constexpr DWORD CLOSE_TIMEOUT_MS = 10000;
constexpr DWORD POLL_MS = 50;

enum class CloseBy { OK_BUTTON, ESCAPE_KEY, CLOSE_MESSAGE };

struct Round {
  const char* label;
  CloseBy closeBy;
  bool withOwner;       // shown with a host window as its parent
  bool takeScreenshot;  // held open until the screenshot is taken
};

// What the thread that runs the dialog shares with the checking thread.
struct DialogThread {
  plugin_interface::ShowVerFn showVer = nullptr;
  bool withOwner = false;
  // Written by the dialog thread before it sets ownerReady and read by the checker after waiting
  // for it; stays null in a round without an owner.
  HWND owner = nullptr;
  HANDLE ownerReady = nullptr;
  // This and the fields below are filled in after the dialog closes, so they are read only once
  // the thread has ended.
  BOOL result = 0;
  BOOL ownerEnabledAfter = FALSE;
  std::int32_t stackBytesLeft = 0;  // measured by the 32-bit host: stdcall leaves none
};

// The export takes one pointer, so on the 32-bit host a callee that failed to remove it would show
// as 4 bytes left. Elsewhere stackBytesLeft keeps its 0 and the later check of it passes.
BOOL ShowVersionDialog(DialogThread& thread) {
#ifdef __i386__
  const MeasuredCall call = CallMeasuringStack(thread.showVer, {Argument(thread.owner)});
  thread.stackBytesLeft = call.bytesLeft;
  return static_cast<BOOL>(call.result);
#else
  return thread.showVer(thread.owner);
#endif
}

// The owner window is created here, not by the checker, because its messages go to the thread that
// created it and only that thread may destroy it.
DWORD WINAPI RunDialog(void* parameter) {
  auto* thread = static_cast<DialogThread*>(parameter);
  if (thread->withOwner) {
    // An ordinary top-level window away from the centre, as a host's main window would be.
    thread->owner =
        CreateWindowExW(0, L"STATIC", L"zda wine host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 16, 16,
                        320, 200, nullptr, nullptr, nullptr, nullptr);
  }
  // Set with or without an owner, and before the call that blocks until the dialog closes;
  // otherwise the checker would sit out its whole wait.
  SetEvent(thread->ownerReady);
  thread->result = ShowVersionDialog(*thread);
  if (thread->owner != nullptr) {
    // Has to be asked before the window is destroyed.
    thread->ownerEnabledAfter = IsWindowEnabled(thread->owner);
    DestroyWindow(thread->owner);
  }
  return 0;
}

std::wstring WindowText(HWND window) {
  // Text beyond 255 units is cut; the zeroed buffer yields an empty string when there is no text.
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

std::wstring ClassName(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

// The UTF-16 units of a text, for a failure message.
std::string Units(const std::wstring& text) {
  std::string out;
  for (wchar_t unit : text) {
    // Room for a space, four hex digits and the terminator: "OK" comes out as " 004F 004B".
    char hex[8];
    std::snprintf(hex, sizeof hex, " %04X", static_cast<unsigned>(unit));
    out += hex;
  }
  return out;
}

// Converts char by char, which is right for ASCII only.
std::wstring Widen(const char* ascii) {
  return std::wstring(ascii, ascii + std::strlen(ascii));
}

HWND WaitForDialog() {
  for (DWORD waited = 0; waited < APPEAR_TIMEOUT_MS; waited += POLL_MS) {
    HWND dialog = FindWindowW(DIALOG_CLASS, DIALOG_CAPTION);
    // Finding the window is not enough: a dialog is set up before it is shown, and the checks need
    // its final position and controls.
    if (dialog != nullptr && IsWindowVisible(dialog)) return dialog;
    Sleep(POLL_MS);
  }
  return nullptr;
}

bool WaitForFile(const std::string& path, DWORD timeoutMs) {
  for (DWORD waited = 0; waited < timeoutMs; waited += POLL_MS) {
    if (GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(POLL_MS);
  }
  return false;
}

bool CreateMarker(const std::string& path) {
  // Only the file's existence is the signal, so it stays empty; CREATE_ALWAYS also accepts a
  // marker that is already there.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  CloseHandle(file);
  return true;
}

// Placed by CenterWindow's rule: half of what the desktop leaves, rounded toward zero.
void CheckPlacement(HostChecks& checks, HWND dialog, const std::string& label) {
  RECT desktop{};
  RECT window{};
  GetWindowRect(GetDesktopWindow(), &desktop);
  GetWindowRect(dialog, &window);
  const int width = window.right - window.left;
  const int height = window.bottom - window.top;
  // The formulas below use right and bottom as the desktop's width and height, which holds only
  // with its origin at 0, 0.
  HOST_CHECK(checks, desktop.left == 0 && desktop.top == 0, label);
  // A dialog 300 wide on a desktop 1024 wide must start at 362; one 1027 wide at -1, as -3 / 2
  // drops the fraction.
  HOST_CHECK(checks, window.left == (desktop.right - width) / 2,
             label + ": left " + std::to_string(window.left) + " on a desktop " +
                 std::to_string(desktop.right) + " wide, width " + std::to_string(width));
  HOST_CHECK(checks, window.top == (desktop.bottom - height) / 2,
             label + ": top " + std::to_string(window.top) + " on a desktop " +
                 std::to_string(desktop.bottom) + " high, height " + std::to_string(height));
}

// The four controls in template order: OK, the icon, the version line, the notice.
void CheckControls(HostChecks& checks, HWND dialog, const std::string& label) {
  std::vector<HWND> controls;
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    controls.push_back(child);
  }
  // The checks below index controls 0 to 3, so any other count ends here.
  if (!HOST_CHECK(checks, controls.size() == 4, label)) return;
  HOST_CHECK(checks, controls[0] == GetDlgItem(dialog, IDOK), label);
  HOST_CHECK(checks, ClassName(controls[0]) == L"Button", label);
  HOST_CHECK(checks, WindowText(controls[0]) == L"OK", label);
  // The low four bits hold the button's type; the rest are other style flags.
  HOST_CHECK(checks, (GetWindowLongW(controls[0], GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON, label);
  HOST_CHECK(checks, ClassName(controls[1]) == L"Static", label);
  HOST_CHECK(checks, (GetWindowLongW(controls[1], GWL_STYLE) & SS_TYPEMASK) == SS_ICON, label);
  HOST_CHECK(checks, SendMessageW(controls[1], STM_GETICON, 0, 0) != 0, label + ": icon loaded");
  HOST_CHECK(checks, ClassName(controls[2]) == L"Static", label);
  HOST_CHECK(checks, WindowText(controls[2]) == VERSION_LINE,
             label + ": version line" + Units(WindowText(controls[2])));
  HOST_CHECK(checks, ClassName(controls[3]) == L"Static", label);
  HOST_CHECK(checks, WindowText(controls[3]) == Widen(COPYRIGHT_NOTICE), label + ": notice");
}

// Input as the user gives it: the system routes it to the window under the pointer or with the
// keyboard focus, and the dialog's own message loop acts on it.
void SendInputs(std::vector<INPUT> inputs) {
  // One call for the whole list keeps press and release together, with no other input between
  // them.
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

INPUT MouseInput(DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dwFlags = flags;
  return input;
}

INPUT KeyInput(WORD key, DWORD flags) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.dwFlags = flags;
  return input;
}

void Close(HWND dialog, CloseBy closeBy) {
  switch (closeBy) {
    case CloseBy::OK_BUTTON: {
      RECT button{};
      GetWindowRect(GetDlgItem(dialog, IDOK), &button);
      // The mouse inputs carry no coordinates, so the click lands where the cursor was put: the
      // button's centre in screen coordinates.
      SetCursorPos((button.left + button.right) / 2, (button.top + button.bottom) / 2);
      SendInputs({MouseInput(MOUSEEVENTF_LEFTDOWN), MouseInput(MOUSEEVENTF_LEFTUP)});
      break;
    }
    case CloseBy::ESCAPE_KEY:
      // Key input goes to the foreground window, which in this round could otherwise be another
      // one.
      SetForegroundWindow(dialog);
      SendInputs({KeyInput(VK_ESCAPE, 0), KeyInput(VK_ESCAPE, KEYEVENTF_KEYUP)});
      break;
    case CloseBy::CLOSE_MESSAGE:
      // Posted, not sent, so the dialog's own loop takes it up and the checker does not wait here.
      PostMessageW(dialog, WM_CLOSE, 0, 0);
      break;
  }
}

// The thread works on the local shared, so once it has started this function must see it end
// before returning.
void RunRound(HostChecks& checks, const PluginExports& exports, const Round& round,
              const std::string& markerDir) {
  const std::string label = round.label;
  DialogThread shared;
  shared.showVer = exports.showVer;
  shared.withOwner = round.withOwner;
  // Manual reset and initially unset: once signalled it stays so, even if the thread gets there
  // before the wait begins.
  shared.ownerReady = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, RunDialog, &shared, 0, nullptr);
  if (!HOST_CHECK(checks, thread != nullptr, label)) return;
  WaitForSingleObject(shared.ownerReady, APPEAR_TIMEOUT_MS);

  HWND dialog = WaitForDialog();
  if (HOST_CHECK(checks, dialog != nullptr, label + ": dialog appears")) {
    HOST_CHECK(checks, WindowText(dialog) == DIALOG_CAPTION, label);
    HOST_CHECK(checks, GetWindow(dialog, GW_OWNER) == shared.owner, label + ": owner");
    if (shared.owner != nullptr) {
      HOST_CHECK(checks, !IsWindowEnabled(shared.owner), label + ": owner disabled");
    }
    const auto style = static_cast<DWORD>(GetWindowLongW(dialog, GWL_STYLE));
    HOST_CHECK(
        checks,
        (style & (WS_POPUP | WS_CAPTION | WS_SYSMENU)) == (WS_POPUP | WS_CAPTION | WS_SYSMENU),
        label + ": style");
    CheckPlacement(checks, dialog, label);
    CheckControls(checks, dialog, label);
    if (round.takeScreenshot) {
      // The marker comes first and Close only after the wait, so the dialog is on screen while the
      // screenshot is taken.
      HOST_CHECK(checks, CreateMarker(markerDir + "\\dialog-shown"), label);
      HOST_CHECK(checks, WaitForFile(markerDir + "\\screenshot-taken", SCREENSHOT_TIMEOUT_MS),
                 label + ": screenshot taken");
    }
    Close(dialog, round.closeBy);
  }
  // If no dialog was found, nothing has closed it, and a thread still blocked in the call runs
  // into this timeout.
  const bool ended = WaitForSingleObject(thread, CLOSE_TIMEOUT_MS) == WAIT_OBJECT_0;
  if (HOST_CHECK(checks, ended, label + ": dialog ends")) {
    HOST_CHECK(checks, shared.result == 1, label + ": ZDA_ShowVer answers 1");
    HOST_CHECK(checks, shared.stackBytesLeft == 0,
               label + ": ZDA_ShowVer left " + std::to_string(shared.stackBytesLeft) +
                   " bytes on the stack");
    // A dialog that never appeared has already been recorded as a failure and is not counted again
    // here.
    HOST_CHECK(checks, dialog == nullptr || !IsWindow(dialog), label + ": dialog destroyed");
    if (round.withOwner) HOST_CHECK(checks, shared.ownerEnabledAfter, label + ": owner enabled");
  } else {
    // Leave nothing running: the thread still shares this round's state.
    TerminateThread(thread, 1);
    // TerminateThread only requests the end; without this wait shared could go out of scope while
    // the thread still runs.
    WaitForSingleObject(thread, CLOSE_TIMEOUT_MS);
  }
  CloseHandle(thread);
  CloseHandle(shared.ownerReady);
}

}  // namespace

int RunDialogChecks(const std::string& pluginPath, const std::string& markerDir) {
  HostChecks checks;
  PluginLibrary library(pluginPath, checks);
  if (!library.Loaded()) return checks.Finish("dialog");
  const Round rounds[] = {
      {"OK button", CloseBy::OK_BUTTON, false, true},
      {"Escape key", CloseBy::ESCAPE_KEY, true, false},
      {"WM_CLOSE", CloseBy::CLOSE_MESSAGE, false, false},
  };
  // One round at a time: WaitForDialog knows the dialog by class and caption alone and could not
  // tell two apart.
  for (const Round& round : rounds) RunRound(checks, library.Exports(), round, markerDir);
  return checks.Finish("dialog");
}

}  // namespace zda::wine
