// --check --junit FILE: the run as a JUnit XML test report, which Jenkins, GitLab and most CI
// systems draw: one test suite, one test case a file (its path the name), a <failure> for each
// reason of severity fail, the warnings and notes in the case's <system-out>. Every name stays
// well-formed XML whatever its bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "check_view.h"

namespace zda::dump {

// The <testcase> element of one file, with its line end.
std::string JunitTestCase(const CheckResult& result);

// The whole document around the test cases written in order.
std::string JunitDocument(const CheckSummary& summary, std::string_view testCases);

// Text for XML 1.0 content and attribute values: markup characters as references, a byte that is
// not UTF-8 as U+FFFD, and a character XML cannot hold at all (C0 controls but tab, line feed and
// carriage return; U+FFFE, U+FFFF) written as the escape "\x01" or "\uFFFE".
std::string XmlText(std::string_view text);

}  // namespace zda::dump
