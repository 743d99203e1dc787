// --check --format gitlab: the findings as a GitLab Code Quality report, one JSON array of issues
// (description, check_name, fingerprint, severity, location.path, location.lines.begin) that a
// job hands to GitLab as its codequality artifact. Severities: info as info, warn as major, fail
// as critical.
#pragma once

#include <string>

#include "check_view.h"

namespace zda::dump {

// The issues of one file, one JSON object a line and a comma after all but the last, no line end
// after the last; empty for a file without reasons.
std::string GitlabIssues(const CheckResult& result);

// Places the issues of every file in the one array, in order, the commas between them.
class GitlabArray {
 public:
  std::string Begin() const { return "[\n"; }
  // The text to write for a file's issues (empty for none).
  std::string Add(const std::string& issues);
  std::string End() const { return any_ ? "\n]\n" : "]\n"; }

 private:
  bool any_ = false;
};

}  // namespace zda::dump
