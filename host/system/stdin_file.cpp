#include "stdin_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "arguments.h"
#include "files.h"
#include "signals.h"
#include "terminal_text.h"

namespace zda::dump {

namespace {

const std::string LIMIT_TEXT =
    "the plug-in reads files of at most " + std::to_string(STDIN_MAX_BYTES) + " bytes (4 GiB - 1)";

// Copies all of standard input to out, at most the largest file the plug-in reads; false with the
// reason when it cannot.
bool CopyStdin(std::FILE* out, std::string* reason) {
  switch (CopyAtMost(stdin, out, STDIN_MAX_BYTES, reason)) {
    case CopyOutcome::COPIED:
      return true;
    case CopyOutcome::TOO_LARGE:
      *reason = "standard input goes on past " + std::to_string(STDIN_MAX_BYTES) +
                " bytes (copying stopped there); " + LIMIT_TEXT;
      return false;
    case CopyOutcome::FAILED:
      break;
  }
  return false;
}

}  // namespace

CopyOutcome CopyAtMost(std::FILE* in, std::FILE* out, std::uint64_t limit, std::string* reason) {
  std::array<char, 65536> buffer;
  std::uint64_t copied = 0;
  for (;;) {
    // One byte past the limit is enough to know that the input is too large.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), limit - copied + 1));
    const std::size_t got = std::fread(buffer.data(), 1, wanted, in);
    if (copied + got > limit) return CopyOutcome::TOO_LARGE;
    if (got > 0 && std::fwrite(buffer.data(), 1, got, out) != got) {
      *reason = std::string("cannot write the copy: ") + std::strerror(errno);
      return CopyOutcome::FAILED;
    }
    copied += got;
    if (got < wanted) break;
  }
  if (std::ferror(in)) {
    *reason = std::string("cannot read standard input: ") + std::strerror(errno);
    return CopyOutcome::FAILED;
  }
  return CopyOutcome::COPIED;
}

std::string NameForPlugin(std::string_view name) {
  const std::size_t separator = name.find_last_of("/\\");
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
  // A file that is too large already is refused before a byte of it is copied.
  if (const std::optional<std::uint64_t> size = StdinBytesLeft(); size && *size > STDIN_MAX_BYTES) {
    *reason = "standard input is a file of " + std::to_string(*size) + " bytes; " + LIMIT_TEXT;
    return nullptr;
  }
  std::unique_ptr<StdinFile> spool(new StdinFile());
  spool->directory_ = MakePrivateTempDirectory(reason);
  if (spool->directory_.empty()) return nullptr;
  RemoveOnSignal(Leftover::STDIN_FOLDER, spool->directory_);
  const std::filesystem::path path = spool->directory_ / ArgumentPath(name);
  RemoveOnSignal(Leftover::STDIN_COPY, path);
  std::string why;
  std::FILE* out = CreateNewFile(path, &why);
  if (out == nullptr) {
    *reason = "cannot create " + DisplayArgument(PathArgument(path)) + ": " + why;
    return nullptr;
  }
  spool->path_ = path;
  spool->argument_ = PathArgument(path);
  SetStdinBinary();
  const bool copied = CopyStdin(out, reason);
  if (std::fclose(out) != 0 && copied) {
    *reason = std::string("cannot write the copy: ") + std::strerror(errno);
    return nullptr;
  }
  return copied ? std::move(spool) : nullptr;
}

StdinFile::~StdinFile() {
  if (!path_.empty()) RemoveFileQuietly(path_);
  if (!directory_.empty()) RemoveDirectoryQuietly(directory_);
  Forget(Leftover::STDIN_COPY);
  Forget(Leftover::STDIN_FOLDER);
}

}  // namespace zda::dump
