// What --check writes beyond its own lines: the lines for a CI system (--format github, gitlab),
// only the verdicts asked for (--quiet, --only), the rules weighed as the project sets them
// (--rule, --rules) and the JUnit report (--junit). The workers make each file's output; the
// parent places it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/model/rule_settings.h"
#include "host/system/output_file.h"
#include "host/views/check_view.h"
#include "host/views/gitlab_report.h"

namespace zda::dump {

// --format: annotations for a CI system in place of zda-dump's lines.
enum class CiFormat : std::uint8_t { NONE, GITHUB, GITLAB };

// How each file's output is written, the same in the workers and the parent.
struct LineFormat {
  bool json = false;
  bool colour = false;
  CiFormat ci = CiFormat::NONE;
  bool junit = false;           // a JUnit test case too
  bool summary = false;         // --summary: the line says what the file is
  bool checksum = false;        // the SHA-256 of every file judged (--checksum, --report)
  bool entries = false;         // each file's entry of the report (--report)
  std::string pages;            // --pages: the folder each file's page is written to; "" none
  std::string language = "en";  // of the pages
};

struct FileOutput {
  std::string line;   // for standard output
  std::string junit;  // the test case, with --junit
};

FileOutput WriteFileOutput(const CheckResult& result, const LineFormat& format);

// The verdicts whose lines are written; the summary always is.
struct ShownVerdicts {
  bool ok = true;
  bool warn = true;
  bool fail = true;

  bool Shows(Verdict verdict) const;
};

// "warn,fail": any of ok, warn and fail, a comma between them; nullopt for anything else.
std::optional<ShownVerdicts> ParseVerdicts(std::string_view list);

// The file's reasons weighed by the rule settings, and its verdict made again from them: the
// worst severity among them (fail, warn, else ok).
void WeighResult(const RuleSettings& settings, CheckResult* result);

// The parent's writing: the lines of the verdicts shown, in order, within the array of a GitLab
// report; the summary on standard output, or on standard error beside a report that is one JSON
// document; the test cases gathered for the JUnit file.
class CheckWriter {
 public:
  CheckWriter(const LineFormat& format, const ShownVerdicts& shown);
  void File(Verdict verdict, const FileOutput& output);
  void Summary(const CheckSummary& summary, const RuleSettings& rules);
  const std::string& TestCases() const { return testCases_; }

 private:
  LineFormat format_;
  ShownVerdicts shown_;
  bool begun_ = false;
  GitlabArray gitlab_;
  std::string testCases_;
};

// The JUnit file, opened before the run so that one that cannot be written stops it early, and
// taking the old file's place once complete. Empty path: none.
class JunitFile {
 public:
  [[nodiscard]] bool Open(const std::string& path, std::string* reason);
  [[nodiscard]] bool Write(const CheckSummary& summary, const std::string& testCases,
                           std::string* reason);

 private:
  std::unique_ptr<ReplacingFile> file_;
};

}  // namespace zda::dump
