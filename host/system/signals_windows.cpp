// Windows: the console's Ctrl+C and close events end the program after its leftovers are removed.
#include <windows.h>

#include <array>
#include <string>

#include "signals.h"

namespace zda::dump {

namespace {

SRWLOCK leftoversLock = SRWLOCK_INIT;
std::array<std::wstring, static_cast<std::size_t>(Leftover::COUNT)> leftovers;

BOOL WINAPI RemoveLeftoversOnEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
      event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    AcquireSRWLockExclusive(&leftoversLock);
    // In the order of Leftover: each file goes before the folder that holds it.
    for (std::size_t slot = 0; slot < leftovers.size(); ++slot) {
      if (leftovers[slot].empty()) continue;
      if (IsFolder(static_cast<Leftover>(slot))) {
        RemoveDirectoryW(leftovers[slot].c_str());
      } else {
        DeleteFileW(leftovers[slot].c_str());
      }
    }
    ReleaseSRWLockExclusive(&leftoversLock);
  }
  return FALSE;  // the system's handler, next, ends the program as the event would
}

}  // namespace

void RemoveLeftoversOnSignals() {
  SetConsoleCtrlHandler(RemoveLeftoversOnEvent, TRUE);
}

void RemoveOnSignal(Leftover slot, const std::filesystem::path& path) {
  AcquireSRWLockExclusive(&leftoversLock);
  leftovers[static_cast<std::size_t>(slot)] = path.wstring();
  ReleaseSRWLockExclusive(&leftoversLock);
}

void Forget(Leftover slot) {
  AcquireSRWLockExclusive(&leftoversLock);
  leftovers[static_cast<std::size_t>(slot)].clear();
  ReleaseSRWLockExclusive(&leftoversLock);
}

}  // namespace zda::dump
