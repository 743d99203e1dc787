// Linux: a mkdtemp folder (mode 0700) under TMPDIR or /tmp, and a file opened O_EXCL in it.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "stdin_file.h"

namespace zda::dump {

std::string MakePrivateTempDirectory(std::string* reason) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string folder = (base / "zda-dump-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    *reason = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return "";
  }
  return folder;
}

std::FILE* CreateNewFile(const std::string& path) {
  const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle < 0) return nullptr;
  std::FILE* file = fdopen(handle, "wb");
  if (file == nullptr) close(handle);
  return file;
}

void SetStdinBinary() {}

void RemoveFileQuietly(const std::string& path) {
  unlink(path.c_str());
}

void RemoveDirectoryQuietly(const std::string& path) {
  rmdir(path.c_str());
}

char PathSeparator() {
  return '/';
}

}  // namespace zda::dump
