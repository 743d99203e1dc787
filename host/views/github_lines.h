// --check --format github: the findings as GitHub Actions workflow commands, which the runner turns
// into annotations beside the files of a change: "::error file=…,line=1,title=ID::…" for a reason
// of severity fail, ::warning for warn, ::notice for info. Values are escaped as the runner
// unescapes them.
#pragma once

#include <string>
#include <string_view>

#include "check_view.h"

namespace zda::dump {

// One command a reason, each with its line end; nothing for a file without reasons.
std::string GithubLines(const CheckResult& result);

// A command's message: "%" "\r" "\n" as %25 %0D %0A.
std::string GithubData(std::string_view text);
// A property's value: as a message, and ":" "," as %3A %2C.
std::string GithubProperty(std::string_view text);

}  // namespace zda::dump
