// Linux: a mkdtemp folder (mode 0700) under TMPDIR or /tmp, and a file opened O_EXCL in it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "stdin_file.h"

namespace zda::dump {

std::filesystem::path MakePrivateTempDirectory(std::string* reason) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  // mkdtemp overwrites the six X's in place, so folder holds the real name afterwards.
  std::string folder = (base / "zda-dump-XXXXXX").string();
  if (mkdtemp(folder.data()) == nullptr) {
    *reason = "cannot make a temporary folder in " + base.string() + ": " + std::strerror(errno);
    return {};
  }
  return folder;
}

std::FILE* CreateNewFile(const std::filesystem::path& path, std::string* reason) {
  // O_EXCL makes open fail if the name exists, even as a symbolic link; 0600 leaves the file to
  // its owner.
  const int handle = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (handle < 0) {
    *reason = std::strerror(errno);
    return nullptr;
  }
  std::FILE* file = fdopen(handle, "wb");
  // fdopen did not take over the descriptor, so it is closed here and the new file removed. The
  // reason is saved first because close and unlink may change errno.
  if (file == nullptr) {
    *reason = std::strerror(errno);
    close(handle);
    unlink(path.c_str());
  }
  return file;
}

void SetStdinBinary() {}

std::optional<std::uint64_t> StdinBytesLeft() {
  struct stat status;
  // Only a regular file has a size to count from; a pipe or terminal gives no value.
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  const off_t position = lseek(STDIN_FILENO, 0, SEEK_CUR);
  // A position past the end would make the difference negative and wrap to a huge unsigned count.
  // At position 200 of 1000 bytes, 800 are left.
  if (position < 0 || position > status.st_size) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size - position);
}

void RemoveDirectoryQuietly(const std::filesystem::path& path) {
  rmdir(path.c_str());
}

}  // namespace zda::dump
