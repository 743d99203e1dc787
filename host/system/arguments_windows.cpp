// Windows: the arguments come from the wide command line, and wildcards are expanded here.
#include <windows.h>
// After windows.h, whose types it uses.
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "arguments.h"
#include "windows_text.h"

namespace zda::dump {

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

// The files that pattern matches (and the folders, when asked for), by the system's own matching,
// as the command line tools of Windows find them.
std::vector<std::wstring> MatchingFiles(const std::wstring& pattern, bool folders) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (!folder || (folders && name != L"." && name != L"..")) names.push_back(name);
  } while (FindNextFileW(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end(), NameBefore);
  return names;
}

}  // namespace

std::vector<std::string> ExpandFileArguments(const std::vector<std::string>& files, bool folders) {
  std::vector<std::string> expanded;
  for (const std::string& file : files) {
    // Wildcards in the final component only; the folder before it stays as typed.
    const std::size_t separator = file.find_last_of("/\\:");
    const std::size_t name = separator == std::string::npos ? 0 : separator + 1;
    const std::vector<std::wstring> matches = file.find_first_of("*?", name) == std::string::npos
                                                  ? std::vector<std::wstring>()
                                                  : MatchingFiles(Utf8ToWide(file), folders);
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

}  // namespace zda::dump
