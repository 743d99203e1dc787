// Windows: the plug-in is a DLL loaded with LoadLibrary, its blocks are the system's local
// memory, and code page 932 is converted through UTF-16 with the system's code-page functions;
// wildcards of the command line are expanded here, files are replaced with MoveFileEx, and the
// console's Ctrl+C and close events end the program after its leftovers are removed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "library_check.h"
#include "output_file.h"
#include "platform.h"
#include "signal_cleanup.h"
#include "system_message.h"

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
  // A Windows host names files with backslashes, and the plug-in takes the name after the last
  // one: a path typed with slashes would otherwise be one long name.
  std::wstring wide = Utf8ToWide(argument);
  std::replace(wide.begin(), wide.end(), L'/', L'\\');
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

std::string PathArgument(const std::filesystem::path& path) {
  return WideToUtf8(path.wstring());
}

namespace {

// Names compare as Windows compares them: without regard to case.
bool NameBefore(const std::wstring& name, const std::wstring& other) {
  return CompareStringOrdinal(name.data(), static_cast<int>(name.size()), other.data(),
                              static_cast<int>(other.size()), TRUE) == CSTR_LESS_THAN;
}

// The files (not folders) that pattern matches, by the system's own matching, as the command
// line tools of Windows find them.
std::vector<std::wstring> MatchingFiles(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

}  // namespace

std::vector<std::string> ExpandFileArguments(const std::vector<std::string>& files) {
  std::vector<std::string> expanded;
  for (const std::string& file : files) {
    // Wildcards in the final component only; the folder before it stays as typed.
    const std::size_t separator = file.find_last_of("/\\:");
    const std::size_t name = separator == std::string::npos ? 0 : separator + 1;
    const std::vector<std::wstring> matches = file.find_first_of("*?", name) == std::string::npos
                                                  ? std::vector<std::wstring>()
                                                  : MatchingFiles(Utf8ToWide(file));
    if (matches.empty()) {
      expanded.push_back(file);
      continue;
    }
    for (const std::wstring& match : matches) {
      expanded.push_back(file.substr(0, name) + WideToUtf8(match));
    }
  }
  return expanded;
}

void RemoveFileQuietly(const std::filesystem::path& path) {
  DeleteFileW(path.c_str());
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

// ---------------------------------------------------------------------------------------------
// The file of -o.

namespace {

// Every sharing mode, so that looking at a file never stands in the way of another program.
constexpr DWORD SHARE_ALL = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

std::optional<FileIdentity> IdentityOf(HANDLE file) {
  BY_HANDLE_FILE_INFORMATION information;
  if (!GetFileInformationByHandle(file, &information)) return std::nullopt;
  return FileIdentity{
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}

// The file itself, links followed, for its identity and kind; INVALID_HANDLE_VALUE when none.
HANDLE LookAt(const std::filesystem::path& path) {
  return CreateFileW(path.c_str(), 0, SHARE_ALL, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

}  // namespace

std::optional<FileIdentity> IdentifyFile(const std::filesystem::path& path) {
  const HANDLE file = LookAt(path);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  const std::optional<FileIdentity> identity = IdentityOf(file);
  CloseHandle(file);
  return identity;
}

std::optional<FileIdentity> IdentifyStandardInput() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  return IdentityOf(input);
}

bool IsNewOrRegularFile(const std::filesystem::path& path) {
  const HANDLE file = LookAt(path);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  // NUL, CON and the like are character devices.
  BY_HANDLE_FILE_INFORMATION information;
  const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                       GetFileInformationByHandle(file, &information) &&
                       (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  CloseHandle(file);
  return regular;
}

std::FILE* CreateFileBeside(const std::filesystem::path& target, std::filesystem::path* created,
                            std::string* reason) {
  // A read-only file stays as it is, as it would for a write in place.
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    *reason = SystemMessage(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : L".";
  const std::wstring prefix = L".zda-dump-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() % 1000000) + L"-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path name = folder / (prefix + std::to_wstring(attempt) + L".tmp");
    // Shared for deletion, so that Ctrl+C can remove it while it is being written.
    const HANDLE file =
        CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      break;
    }
    const int handle = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_WRONLY | _O_BINARY);
    std::FILE* stream = handle >= 0 ? _fdopen(handle, "wb") : nullptr;
    if (stream == nullptr) {
      *reason = std::strerror(errno);
      if (handle >= 0) {
        _close(handle);
      } else {
        CloseHandle(file);
      }
      DeleteFileW(name.c_str());
      return nullptr;
    }
    *created = name;
    return stream;
  }
  *reason =
      "cannot create a file in " + PathArgument(folder) + ": " + SystemMessage(GetLastError());
  return nullptr;
}

std::FILE* OpenForWriting(const std::filesystem::path& target, std::string* reason) {
  std::FILE* file = _wfopen(target.c_str(), L"wb");
  if (file == nullptr) *reason = std::strerror(errno);
  return file;
}

bool RenameOver(const std::filesystem::path& from, const std::filesystem::path& to,
                std::string* reason) {
  if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  *reason = "cannot rename " + PathArgument(from) + " to " + PathArgument(to) + ": " +
            SystemMessage(GetLastError());
  return false;
}

// ---------------------------------------------------------------------------------------------
// Leftovers on the console's events. The handler runs on a thread of its own while the program
// goes on: the paths are guarded by a lock. A file another program holds open (the plug-in
// reading the copy of standard input) cannot be removed; the rest goes.

namespace {

SRWLOCK leftoversLock = SRWLOCK_INIT;
std::array<std::wstring, static_cast<std::size_t>(Leftover::COUNT)> leftovers;

BOOL WINAPI RemoveLeftoversOnEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT ||
      event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    AcquireSRWLockExclusive(&leftoversLock);
    // In the order of Leftover: each file goes before the folder that holds it.
    for (std::size_t slot = 0; slot < leftovers.size(); ++slot) {
      if (leftovers[slot].empty()) continue;
      if (IsFolder(static_cast<Leftover>(slot))) {
        RemoveDirectoryW(leftovers[slot].c_str());
      } else {
        DeleteFileW(leftovers[slot].c_str());
      }
    }
    ReleaseSRWLockExclusive(&leftoversLock);
  }
  return FALSE;  // the system's handler, next, ends the program as the event would
}

}  // namespace

void RemoveLeftoversOnSignals() {
  SetConsoleCtrlHandler(RemoveLeftoversOnEvent, TRUE);
}

void RemoveOnSignal(Leftover slot, const std::filesystem::path& path) {
  AcquireSRWLockExclusive(&leftoversLock);
  leftovers[static_cast<std::size_t>(slot)] = path.wstring();
  ReleaseSRWLockExclusive(&leftoversLock);
}

void Forget(Leftover slot) {
  AcquireSRWLockExclusive(&leftoversLock);
  leftovers[static_cast<std::size_t>(slot)].clear();
  ReleaseSRWLockExclusive(&leftoversLock);
}

}  // namespace zda::dump
