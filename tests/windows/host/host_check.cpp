/*
 * Counts every check and flushes each failure line as soon as it is printed, so that the output is
 * kept even if the host later crashes or hangs.
 */
#include "host/host_check.h"

#include <cstdio>

namespace zda::wine {

bool HostChecks::Check(bool passed, const char* what, const std::string& context, const char* file,
                       int line) {
  ++checks_;
  if (!passed) {
    ++failures_;
    std::printf("FAIL %s:%d: %s [%s]\n", file, line, what, context.c_str());
    std::fflush(stdout);
  }
  return passed;
}

int HostChecks::Finish(const char* mode) const {
  std::printf("%s: %d checks, %d failed\n", mode, checks_, failures_);
  std::fflush(stdout);
  return failures_ == 0 ? 0 : 1;
}

}  // namespace zda::wine
