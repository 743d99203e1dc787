/*
 * Turns check results into the text of the chosen format and writes it out. WriteFileOutput makes
 * one file's text without any shared state; CheckWriter prints it if its verdict is to be shown,
 * gathers the JUnit test cases and ends with the summary. WeighResult changes the result in place,
 * so it has to run before the text is made for its verdict to appear there. JunitFile wraps the
 * gathered cases in one document.
 */
#include "check_output.h"

#include <cstdio>

#include "host/system/arguments.h"
#include "host/system/checked_output.h"
#include "host/views/github_lines.h"
#include "host/views/junit_report.h"

namespace zda::dump {

FileOutput WriteFileOutput(const CheckResult& result, const LineFormat& format) {
  FileOutput output;
  // A CI format wins over json and summary, and json wins over summary.
  switch (format.ci) {
    case CiFormat::GITHUB:
      output.line = GithubLines(result);
      break;
    case CiFormat::GITLAB:
      output.line = GitlabIssues(result);
      break;
    case CiFormat::NONE:
      output.line = format.json      ? CheckJson(result)
                    : format.summary ? CheckSummaryLine(result, format.colour)
                                     : CheckLine(result, format.colour);
      break;
  }
  if (format.junit) output.junit = JunitTestCase(result);
  return output;
}

bool ShownVerdicts::Shows(Verdict verdict) const {
  switch (verdict) {
    case Verdict::OK:
      return ok;
    case Verdict::WARN:
      return warn;
    case Verdict::FAIL:
      return fail;
  }
  return true;
}

// An empty name is refused, so "" and "ok," both give nullopt, while "ok,fail" shows those two and
// hides warnings. Repeated names do no harm.
std::optional<ShownVerdicts> ParseVerdicts(std::string_view list) {
  ShownVerdicts shown{false, false, false};
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view name = list.substr(0, comma);
    if (name == "ok") {
      shown.ok = true;
    } else if (name == "warn") {
      shown.warn = true;
    } else if (name == "fail") {
      shown.fail = true;
    } else {
      return std::nullopt;
    }
    if (comma == std::string_view::npos) return shown;
    list.remove_prefix(comma + 1);
  }
}

void WeighResult(const RuleSettings& settings, CheckResult* result) {
  // Without settings the verdict stays as the check gave it; otherwise it is worked out anew from
  // the weighed findings, and is OK if none of them warns or fails.
  if (settings.empty()) return;
  result->reasons = WeighFindings(settings, std::move(result->reasons));
  Verdict verdict = Verdict::OK;
  for (const Finding& finding : result->reasons) {
    if (finding.severity == Severity::FAIL) verdict = Verdict::FAIL;
    // A warning only raises OK, so FAIL followed by WARN stays FAIL.
    if (finding.severity == Severity::WARN && verdict == Verdict::OK) verdict = Verdict::WARN;
  }
  result->verdict = verdict;
}

CheckWriter::CheckWriter(const LineFormat& format, const ShownVerdicts& shown)
    : format_(format), shown_(shown) {}

void CheckWriter::File(Verdict verdict, const FileOutput& output) {
  // Gathered before the filter, so the JUnit document also covers files whose lines are hidden.
  if (format_.junit) testCases_ += output.junit;
  if (!shown_.Shows(verdict)) return;
  if (format_.ci == CiFormat::GITLAB) {
    if (!begun_) WriteOut(gitlab_.Begin());
    begun_ = true;
    WriteOut(gitlab_.Add(output.line));
    return;
  }
  WriteOut(output.line);
}

void CheckWriter::Summary(const CheckSummary& summary, const RuleSettings& rules) {
  if (format_.ci == CiFormat::GITLAB) {
    // If no file was shown, the list is still opened here, so that End has its Begin.
    if (!begun_) WriteOut(gitlab_.Begin());
    WriteOut(gitlab_.End());
    // The list is flushed before the summary goes to stderr, which keeps that line out of the
    // GitLab text.
    FlushOutput();
    const std::string line = SummaryLine(summary);
    std::fwrite(line.data(), 1, line.size(), stderr);
    return;
  }
  WriteOut(format_.json ? SummaryJson(summary, rules) : SummaryLine(summary));
}

bool JunitFile::Open(const std::string& path, std::string* reason) {
  // No path means no JUnit file was asked for: this succeeds, and Write then does nothing.
  if (path.empty()) return true;
  file_ = ReplacingFile::Open(ArgumentPath(path), reason, Leftover::JUNIT_FILE);
  return file_ != nullptr;
}

bool JunitFile::Write(const CheckSummary& summary, const std::string& testCases,
                      std::string* reason) {
  if (!file_) return true;
  const std::string document = JunitDocument(summary, testCases);
  if (std::fwrite(document.data(), 1, document.size(), file_->Stream()) != document.size()) {
    *reason = "the write failed";
    // A short write is discarded, so that a partial document is never committed.
    file_->Discard();
    return false;
  }
  return file_->Commit(reason);
}

}  // namespace zda::dump
