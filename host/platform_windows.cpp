// Windows: the plug-in is a DLL loaded with LoadLibrary, its blocks are the system's local
// memory, and code page 932 is converted through UTF-16 with the system's code-page functions.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "library_check.h"
#include "platform.h"

namespace zda::dump {

namespace {

// Code page to UTF-16 and on to UTF-8; flags are those of MultiByteToWideChar.
bool ToUtf8(UINT codePage, DWORD flags, std::string_view bytes, std::string* out) {
  out->clear();
  if (bytes.empty()) return true;
  const int length = static_cast<int>(bytes.size());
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

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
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
  if (text != nullptr) LocalFree(text);
  return message;
}

std::wstring Utf8ToWide(std::string_view utf8) {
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
  const bool utf8CodePage = GetACP() == CP_UTF8;  // takes no default-character flag
  BOOL lost = FALSE;
  const DWORD flags = utf8CodePage ? 0 : WC_NO_BEST_FIT_CHARS;
  BOOL* lostFlag = utf8CodePage ? nullptr : &lost;
  const int ansiLength =
      WideCharToMultiByte(CP_ACP, flags, wide.data(), length, nullptr, 0, nullptr, lostFlag);
  if (ansiLength <= 0 || lost) return false;
  out->resize(static_cast<std::size_t>(ansiLength));
  WideCharToMultiByte(CP_ACP, flags, wide.data(), length, out->data(), ansiLength, nullptr,
                      lostFlag);
  return !lost;
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

std::filesystem::path ArgumentPath(const std::string& argument) {
  return std::filesystem::path(Utf8ToWide(argument));
}

std::string PluginFileName(const std::string& argument) {
  const std::wstring wide = Utf8ToWide(argument);
  std::string ansi;
  if (WideToAnsi(wide, &ansi)) return ansi;
  const DWORD shortLength = GetShortPathNameW(wide.c_str(), nullptr, 0);
  if (shortLength > 0) {
    std::wstring shortName(shortLength, L'\0');
    const DWORD written = GetShortPathNameW(wide.c_str(), shortName.data(), shortLength);
    shortName.resize(written);
    if (written > 0 && written < shortLength && WideToAnsi(shortName, &ansi)) return ansi;
  }
  // No form of the name fits: the plug-in gets the nearest, and fails to open it.
  const int length = static_cast<int>(wide.size());
  const int ansiLength =
      WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  ansi.assign(static_cast<std::size_t>(ansiLength > 0 ? ansiLength : 0), '\0');
  if (ansiLength > 0) {
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, ansi.data(), ansiLength, nullptr, nullptr);
  }
  return ansi;
}

bool Cp932ToUtf8(std::string_view bytes, std::string* out) {
  return ToUtf8(932, MB_ERR_INVALID_CHARS, bytes, out);
}

std::string PathToUtf8(std::string_view path) {
  std::string utf8;
  return ToUtf8(CP_ACP, 0, path, &utf8) ? utf8 : std::string(path);
}

std::filesystem::path ProgramDirectory(const char* argv0) {
  std::vector<wchar_t> name(MAX_PATH);
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) break;
    if (length < name.size()) return std::filesystem::path(name.data()).parent_path();
    name.resize(name.size() * 2);
  }
  std::error_code error;
  return std::filesystem::absolute(argv0, error).parent_path();
}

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

void* OpenLibrary(const std::filesystem::path& file, std::string* reason) {
  if (!CheckLibraryFile(file, reason)) return nullptr;
  HMODULE library = LoadLibraryW(file.wstring().c_str());
  if (library == nullptr) *reason = SystemMessage(GetLastError());
  return reinterpret_cast<void*>(library);
}

void CloseLibrary(void* library) {
  if (library != nullptr) FreeLibrary(reinterpret_cast<HMODULE>(library));
}

void* FindExport(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(library), name));
}

namespace {

// SIZE_T is unsigned long on 32-bit Windows, not size_t: the function needs a wrapper.
std::size_t ZDA_STDCALL LocalSizeOf(LocalHandle block) {
  return LocalSize(block);
}

}  // namespace

bool FindLocalMemory(void* /*library*/, LocalMemory* out, std::string* /*missing*/) {
  out->lock = &LocalLock;
  out->unlock = &LocalUnlock;
  out->free = &LocalFree;
  out->size = &LocalSizeOf;
  return true;
}

}  // namespace zda::dump
