// Windows only: text between UTF-8 and the system's wide and ANSI strings, and the system's words
// for an error code, for zda-dump's messages. In text_encoding_windows.cpp.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zda::dump {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
// The name in the ANSI code page; false when a character has no place in it (a best-fit
// look-alike would name another file).
bool WideToAnsi(const std::wstring& wide, std::string* out);

// "error N: words", in UTF-8 (the system gives its words in the ANSI code page); "error N" alone
// when it has none.
std::string SystemMessage(DWORD code);

}  // namespace zda::dump
