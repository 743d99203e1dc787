// Windows: the console is switched to UTF-8 and, for colour, to escape sequences, and put back
// as it was when the program ends.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace zda::dump {

bool StdoutIsTerminal() {
  return _isatty(_fileno(stdout)) != 0;
}

namespace {

UINT savedOutputCodePage = 0;
DWORD savedConsoleMode = 0;

void RestoreOutputCodePage() {
  SetConsoleOutputCP(savedOutputCodePage);
}

void RestoreConsoleMode() {
  SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), savedConsoleMode);
}

}  // namespace

void PrepareConsole(bool colour) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // The console keeps its mode after the program ends, so the old one is put back.
  if (GetConsoleMode(output, &mode) && colour &&
      SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    savedConsoleMode = mode;
    std::atexit(RestoreConsoleMode);
  }
  // The console keeps its code page after the program ends, so the old one is put back.
  const UINT current = GetConsoleOutputCP();
  if (current == 0 || current == CP_UTF8) return;  // no console, or already UTF-8
  savedOutputCodePage = current;
  SetConsoleOutputCP(CP_UTF8);
  std::atexit(RestoreOutputCodePage);
}

void SetStdoutBinary() {
  _setmode(_fileno(stdout), _O_BINARY);
}

bool SystemPrefersJapanese() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE;
}

bool StderrIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

}  // namespace zda::dump
