// Windows: code page 932 and the ANSI code page are converted through UTF-16 with the system's
// code-page functions, which give the system's messages their words too.
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "text_encoding.h"
#include "windows_text.h"

namespace zda::dump {

namespace {

// Code page to UTF-16 and on to UTF-8; flags are those of MultiByteToWideChar.
bool ToUtf8(UINT codePage, DWORD flags, std::string_view bytes, std::string* out) {
  out->clear();
  // The system call rejects a length of zero, so an empty text is answered here as a success.
  if (bytes.empty()) return true;
  const int length = static_cast<int>(bytes.size());
  // The call without a buffer only measures. With MB_ERR_INVALID_CHARS it gives 0 for invalid
  // bytes, which becomes the false result. The bytes 82 A0 in code page 932 measure as one UTF-16
  // unit (U+3042), which then needs three bytes in UTF-8.
  const int wideLength = MultiByteToWideChar(codePage, flags, bytes.data(), length, nullptr, 0);
  if (wideLength <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(wideLength));
  MultiByteToWideChar(codePage, flags, bytes.data(), length, wide.data(), wideLength);
  const int utf8Length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return false;
  out->resize(static_cast<std::size_t>(utf8Length));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, out->data(), utf8Length, nullptr,
                      nullptr);
  return true;
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  // An empty result stands both for empty input and for a failed conversion; the caller gets no
  // error to tell them apart.
  if (utf8.empty()) return {};
  const int length = static_cast<int>(utf8.size());
  const int wideLength = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  if (wideLength <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), wideLength);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int length = static_cast<int>(wide.size());
  const int utf8Length =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (utf8Length <= 0) return {};
  std::string utf8(static_cast<std::size_t>(utf8Length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), utf8Length, nullptr, nullptr);
  return utf8;
}

// The name in the ANSI code page; false when a character has no place in it (a best-fit
// look-alike would name another file).
bool WideToAnsi(const std::wstring& wide, std::string* out) {
  out->clear();
  if (wide.empty()) return true;
  const int length = static_cast<int>(wide.size());
  // With CP_UTF8 the call fails if it is given WC_NO_BEST_FIT_CHARS or a pointer for the lost
  // flag, so both are left out.
  const bool utf8CodePage = GetACP() == CP_UTF8;  // takes no default-character flag
  BOOL lost = FALSE;
  // Under code page 1252, best fit would turn U+0100 into a plain A. With this flag the character
  // takes the default character instead, which sets lost.
  const DWORD flags = utf8CodePage ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* lostFlag = utf8CodePage ? nullptr : &lost;
  const int ansiLength =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, lostFlag);
  // The measuring call already sets lost, so a name that does not fit is refused while out is
  // still empty.
  if (ansiLength <= 0 || lost) return false;
  out->resize(static_cast<std::size_t>(ansiLength));
  WideCharToMultiByte(CP_ACP, flags, wide.data(), length, out->data(), ansiLength, nullptr,
                      lostFlag);
  return !lost;
}

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  // With ALLOCATE_BUFFER the system allocates the text and stores its address through the pointer
  // argument, hence the cast of &text. IGNORE_INSERTS leaves placeholders such as %1 alone, since
  // no arguments are passed for them.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(code);
  if (length > 0 && text != nullptr) {
    std::string utf8;
    std::string_view raw(text, length);
    while (!raw.empty() && (raw.back() == '\n' || raw.back() == '\r')) raw.remove_suffix(1);
    if (ToUtf8(CP_ACP, 0, raw, &utf8)) message += ": " + utf8;
  }
  // The buffer came from the system's local heap, so LocalFree releases it, after raw, which only
  // views it, was last used.
  if (text != nullptr) LocalFree(text);
  return message;
}

bool Cp932ToUtf8(std::string_view bytes, std::string* out) {
  // The strict flag makes one bad byte fail the whole text; Cp932ToUtf8Lossy relies on that to
  // fall back to converting character by character.
  return ToUtf8(932, MB_ERR_INVALID_CHARS, bytes, out);
}

std::string PathToUtf8(std::string_view path) {
  std::string utf8;
  // When the conversion fails, the bytes are returned as they came, so the path is still shown.
  return ToUtf8(CP_ACP, 0, path, &utf8) ? utf8 : std::string(path);
}

}  // namespace zda::dump
