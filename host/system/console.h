// The console zda-dump writes to: whether its streams are terminals, UTF-8 and escape sequences
// on it, and the language its user reads. console_posix.cpp and console_windows.cpp implement it.
#pragma once

namespace zda::dump {

bool StdoutIsTerminal();
// Whether standard error is a terminal, where a progress line may be drawn.
bool StderrIsTerminal();
// Readies the console for UTF-8 text and, when colour is on, for escape sequences.
void PrepareConsole(bool colour);
// No line-end translation on stdout, for the exact bytes of --raw and --raw-report.
void SetStdoutBinary();
// The user interface language when no locale variable is set: true for Japanese.
bool SystemPrefersJapanese();

}  // namespace zda::dump
