// Windows only: the system's words for an error code, for zda-dump's messages.
#pragma once

#include <windows.h>

#include <string>

namespace zda::dump {

// "error N: words", in UTF-8 (the system gives its words in the ANSI code page); "error N" alone
// when it has none.
std::string SystemMessage(DWORD code);

}  // namespace zda::dump
