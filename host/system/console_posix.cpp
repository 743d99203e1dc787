// Linux: a terminal takes UTF-8 and escape sequences as it is, and stdout has no text mode.
#include <unistd.h>

#include "console.h"

namespace zda::dump {

bool StdoutIsTerminal() {
  return isatty(STDOUT_FILENO) == 1;
}

void PrepareConsole(bool /*colour*/) {}

void SetStdoutBinary() {}

bool SystemPrefersJapanese() {
  return false;
}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace zda::dump
