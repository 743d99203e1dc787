#include "checked_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zda::dump {

namespace {

int firstError = 0;  // errno of the first failed write, 0 while none failed

void Remember(int error) {
  if (firstError == 0) firstError = error != 0 ? error : EIO;
}

}  // namespace

void WriteOut(std::string_view bytes) {
  if (bytes.empty()) return;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) Remember(errno);
}

bool FinishOutput(std::string* reason) {
  errno = 0;
  if (std::fflush(stdout) != 0) Remember(errno);
  // A failure of a write that went unseen (the buffer flushed by another call) is still marked.
  if (std::ferror(stdout) != 0) Remember(errno);
  if (firstError == 0) return true;
  *reason = std::strerror(firstError);
  return false;
}

}  // namespace zda::dump
