// A small check recorder for the Windows test host: every failed check prints its place and its
// condition, and the host's exit code says whether any failed. (The host runs under wine, so it
// carries no test framework of its own.)
#pragma once

#include <string>

namespace zda::wine {

class HostChecks {
 public:
  // Records one check; prints the failure with what and context.
  bool Check(bool passed, const char* what, const std::string& context, const char* file, int line);
  // Prints the totals; 0 when every check passed, 1 otherwise.
  int Finish(const char* mode) const;
  int Failures() const { return failures_; }

 private:
  int checks_ = 0;
  int failures_ = 0;
};

}  // namespace zda::wine

// Checks condition; context (a std::string) tells which row of a table failed.
#define HOST_CHECK(checks, condition, context) \
  (checks).Check(static_cast<bool>(condition), #condition, (context), __FILE__, __LINE__)
