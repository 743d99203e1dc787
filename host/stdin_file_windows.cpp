// Windows: a folder in the user's temporary folder (which only the user can enter), created only
// when the name is new, and a file created only when new in it. Wide paths throughout, so that a
// --name outside the ANSI code page is the name the file gets; the plug-in is then given the
// ANSI or short form of the path, as for a FILE argument.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform.h"
#include "stdin_file.h"

namespace zda::dump {

std::filesystem::path MakePrivateTempDirectory(std::string* reason) {
  std::vector<wchar_t> base(MAX_PATH + 1);
  DWORD length = GetTempPathW(static_cast<DWORD>(base.size()), base.data());
  if (length > base.size()) {
    base.resize(length);
    length = GetTempPathW(static_cast<DWORD>(base.size()), base.data());
  }
  if (length == 0 || length >= base.size()) {
    *reason = "no temporary folder (error " + std::to_string(GetLastError()) + ")";
    return {};
  }
  const std::filesystem::path folder(std::wstring(base.data(), length));
  const std::wstring prefix = L"zda-dump-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64() % 1000000) + L"-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path made = folder / (prefix + std::to_wstring(attempt));
    if (CreateDirectoryW(made.c_str(), nullptr)) return made;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  *reason = "cannot make a temporary folder in " + PathArgument(folder) + " (error " +
            std::to_string(GetLastError()) + ")";
  return {};
}

std::FILE* CreateNewFile(const std::filesystem::path& path, std::string* reason) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *reason = "error " + std::to_string(GetLastError());
    return nullptr;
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
    DeleteFileW(path.c_str());
  }
  return stream;
}

void SetStdinBinary() {
  _setmode(_fileno(stdin), _O_BINARY);
}

std::optional<std::uint64_t> StdinBytesLeft() {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_DISK) {
    return std::nullopt;
  }
  LARGE_INTEGER size;
  LARGE_INTEGER position;
  LARGE_INTEGER zero = {};
  if (!GetFileSizeEx(input, &size) || !SetFilePointerEx(input, zero, &position, FILE_CURRENT) ||
      position.QuadPart > size.QuadPart) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(size.QuadPart - position.QuadPart);
}

void RemoveDirectoryQuietly(const std::filesystem::path& path) {
  RemoveDirectoryW(path.c_str());
}

}  // namespace zda::dump
