// Windows: the plug-in is a DLL loaded with LoadLibrary, its blocks are the system's local
// memory, and code page 932 is converted through UTF-16 with the system's code-page functions.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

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

}  // namespace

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

void RestoreOutputCodePage() {
  SetConsoleOutputCP(savedOutputCodePage);
}

}  // namespace

void PrepareConsole(bool colour) {
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) && colour) {
    SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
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
std::size_t ZDA_DUMP_STDCALL LocalSizeOf(LocalHandle block) {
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
