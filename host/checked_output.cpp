#include "checked_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zda::dump {

namespace {

int firstError = 0;               // errno of the first failed write, 0 while none failed
std::FILE* redirected = nullptr;  // the file of -o, once opened

std::FILE* Target() {
  return redirected != nullptr ? redirected : stdout;
}

void Remember(int error) {
  if (firstError == 0) firstError = error != 0 ? error : EIO;
}

}  // namespace

bool RedirectOutput(const std::filesystem::path& file) {
#ifdef _WIN32
  redirected = _wfopen(file.c_str(), L"wb");
#else
  redirected = std::fopen(file.c_str(), "wb");
#endif
  return redirected != nullptr;
}

bool OutputRedirected() {
  return redirected != nullptr;
}

void WriteOut(std::string_view bytes) {
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), Target()) != bytes.size()) Remember(errno);
}

bool FinishOutput(std::string* reason) {
  for (std::FILE* stream : {stdout, redirected}) {
    if (stream == nullptr) continue;
    errno = 0;
    if (std::fflush(stream) != 0) Remember(errno);
    // A failure of a write that went unseen (the buffer flushed by another call) is still marked.
    if (std::ferror(stream) != 0) Remember(errno);
  }
  if (redirected != nullptr) {
    errno = 0;
    if (std::fclose(redirected) != 0) Remember(errno);
    redirected = nullptr;
  }
  if (firstError == 0) return true;
  *reason = std::strerror(firstError);
  return false;
}

}  // namespace zda::dump
