/*
 * Spools standard input into a file that lives as long as its StdinFile object. Spool makes the
 * folder, creates the file, then copies; each member is set once its item exists, so the
 * destructor, which also runs on the failing returns, removes just what was made.
 */
#include "stdin_file.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace zda::dump {

namespace {

// Copies all of standard input to out; false with the reason on a read or write error.
bool CopyStdin(std::FILE* out, std::string* reason) {
  std::array<char, 65536> buffer;
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), stdin);
    if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) {
      *reason = std::string("cannot write the copy: ") + std::strerror(errno);
      return false;
    }
    // A short count means end of input or a read error; ferror below tells them apart.
    if (got < buffer.size()) break;
  }
  if (std::ferror(stdin)) {
    *reason = std::string("cannot read standard input: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace

std::string NameForPlugin(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
  // "a/b.tga" has its separator at 1, so substr(2) gives "b.tga"; for "dir/" the rest is empty.
  const std::string_view last =
      separator == std::string_view::npos ? name : name.substr(separator + 1);
  if (last == "." || last == "..") return "";
#ifdef _WIN32
  // A colon would name a stream of another file; the others are refused by the file system.
  if (last.find_first_of("<>:\"|?*") != std::string_view::npos) return "";
#endif
  return std::string(last);
}

std::unique_ptr<StdinFile> StdinFile::Spool(const std::string& name, std::string* reason) {
  std::unique_ptr<StdinFile> spool(new StdinFile());
  spool->directory_ = MakePrivateTempDirectory(reason);
  if (spool->directory_.empty()) return nullptr;
  const std::string path = spool->directory_ + PathSeparator() + name;
  std::FILE* out = CreateNewFile(path);
  if (out == nullptr) {
    *reason = "cannot create " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  spool->path_ = path;
  // Must come before the first read, or translated bytes would reach the copy.
  SetStdinBinary();
  const bool copied = CopyStdin(out, reason);
  // fclose runs first in the test, so the file is closed even after a failed copy, whose reason is
  // then kept. It also flushes buffered bytes, so a full disk may show only here.
  if (std::fclose(out) != 0 && copied) {
    *reason = std::string("cannot write the copy: ") + std::strerror(errno);
    return nullptr;
  }
  return copied ? std::move(spool) : nullptr;
}

StdinFile::~StdinFile() {
  // The file goes first, as only an empty folder can be removed.
  if (!path_.empty()) RemoveFileQuietly(path_);
  if (!directory_.empty()) RemoveDirectoryQuietly(directory_);
}

}  // namespace zda::dump
