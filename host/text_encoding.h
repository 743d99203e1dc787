// Texts of the plug-in (code page 932) turned into UTF-8 for display: whole texts where every
// byte must count, quoted values where unprintable bytes become escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zda::dump {

// Code page 932 to UTF-8; a byte or pair that is not a character becomes U+FFFD.
std::string Cp932ToUtf8Lossy(std::string_view bytes);

// Text kept where it is UTF-8; every byte that is not becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);

struct QuotedText {
  std::string text;              // with its quotes
  bool cut = false;              // characters were left out to keep within the limit
  std::size_t trailingNuls = 0;  // NUL bytes left out at the end (shown as a count instead)
};

// Character data as a quoted UTF-8 text: code-page-932 characters converted, the quote and the
// backslash escaped, control bytes and bytes that are not characters as \0, \t, \n, \r or \xNN.
// A run of four NULs or more at the end is left out and counted. At most maxCharacters
// characters inside the quotes.
QuotedText QuoteCp932(std::string_view bytes, std::size_t maxCharacters);

}  // namespace zda::dump
