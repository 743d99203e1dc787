// Windows: a folder in the user's temporary folder (which only the user can enter), created only
// when the name is new, and a file opened with _O_EXCL in it. Narrow (ANSI) paths, the form the
// plug-in opens.
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <string>

#include "stdin_file.h"

namespace zda::dump {

std::string MakePrivateTempDirectory(std::string* reason) {
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) {
    *reason = "no temporary folder (error " + std::to_string(GetLastError()) + ")";
    return "";
  }
  const std::string prefix = std::string(base, length) + "zda-dump-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount64() % 1000000) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string folder = prefix + std::to_string(attempt);
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder;
    if (GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  *reason = "cannot make a temporary folder in " + std::string(base, length) + " (error " +
            std::to_string(GetLastError()) + ")";
  return "";
}

std::FILE* CreateNewFile(const std::string& path) {
  const int handle =
      _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (handle < 0) return nullptr;
  std::FILE* file = _fdopen(handle, "wb");
  if (file == nullptr) _close(handle);
  return file;
}

void SetStdinBinary() {
  _setmode(_fileno(stdin), _O_BINARY);
}

void RemoveFileQuietly(const std::string& path) {
  DeleteFileA(path.c_str());
}

void RemoveDirectoryQuietly(const std::string& path) {
  RemoveDirectoryA(path.c_str());
}

char PathSeparator() {
  return '\\';
}

}  // namespace zda::dump
