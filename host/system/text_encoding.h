// Texts of the plug-in (code page 932) turned into UTF-8 for display: whole texts where every
// byte must count, quoted values where unprintable bytes become escapes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zda::dump {

// The system's converters, in text_encoding_posix.cpp and text_encoding_windows.cpp.

// Converts code-page-932 (Shift-JIS) bytes to UTF-8; false when they are not valid code page 932.
bool Cp932ToUtf8(std::string_view bytes, std::string* out);
// A path as the program received it, as UTF-8 for display: the ANSI code page on Windows; on
// Linux the bytes are kept, with anything that is not UTF-8 replaced.
std::string PathToUtf8(std::string_view path);

// Code page 932 to UTF-8; a byte or pair that is not a character becomes U+FFFD. ASCII and
// half-width katakana are converted here when the system's converter cannot convert them (an
// iconv without code page 932).
std::string Cp932ToUtf8Lossy(std::string_view bytes);

// The converter behind the functions of this header: the platform's Cp932ToUtf8 unless a test
// replaced it. Gives the one it replaces.
using Cp932ConverterFn = bool (*)(std::string_view bytes, std::string* out);
Cp932ConverterFn ReplaceCp932Converter(Cp932ConverterFn converter);

// Text kept where it is UTF-8; every byte that is not becomes U+FFFD.
std::string ValidUtf8(std::string_view bytes);

// The plug-in's report around its file-name line: that name is the path's own bytes (the ANSI
// code page on Windows), not code page 932 like the rest. fileName is the name the plug-in
// recorded in the block (the level-0 item), which the report repeats: taken by its length, a name
// that holds a line end and a label is still one name. A report that does not repeat it is split
// before the next line's label. name is empty and after is the whole report when the line cannot
// be found.
struct ReportParts {
  std::string_view before;  // up to the name, its label included
  std::string_view name;
  std::string_view after;  // from the line end after the name
};
ReportParts SplitReportFileName(std::string_view report, std::string_view fileName);

// The report as UTF-8, its file name shown as the tree shows the level-0 name.
std::string ReportToUtf8(std::string_view report, std::string_view fileName);

struct QuotedText {
  std::string text;  // with its quotes
  bool cut = false;  // characters were left out to keep within the limit
  std::size_t shownCharacters = 0;
  std::size_t characters = 0;    // in the whole text, trailing NULs not counted
  std::size_t trailingNuls = 0;  // NUL bytes left out at the end (shown as a count instead)
};

// Character data as a quoted UTF-8 text: code-page-932 characters converted, the quote and the
// backslash escaped, control bytes and bytes that are not characters as \0, \t, \n, \r or \xNN.
// A run of four NULs or more at the end is left out and counted. At most maxCharacters
// characters inside the quotes.
QuotedText QuoteCp932(std::string_view bytes, std::size_t maxCharacters);

}  // namespace zda::dump
