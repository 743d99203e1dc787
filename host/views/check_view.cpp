#include "check_view.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "host/model/picture_rules.h"
#include "host/system/terminal_text.h"
#include "host/system/text_encoding.h"

namespace zda::dump {

namespace {

using Json = nlohmann::ordered_json;

// The reasons of the plug-in's analysis that say the file could not be read at all: such a file
// is not one the plug-in failed to recognise.
bool UnreadableReason(std::string_view id) {
  return id == "file-not-opened" || id == "file-not-measured";
}

std::string_view VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::OK:
      return "ok";
    case Verdict::WARN:
      return "warn";
    case Verdict::FAIL:
      return "fail";
  }
  return "fail";
}

// Green, yellow, red: the colours a terminal gives to passing, doubtful and failing.
const char* VerdictColour(Verdict verdict) {
  switch (verdict) {
    case Verdict::OK:
      return "\x1B[32m";
    case Verdict::WARN:
      return "\x1B[33m";
    case Verdict::FAIL:
      return "\x1B[1;31m";
  }
  return "";
}

std::string Hex(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

std::string ReasonText(const Finding& finding) {
  std::string text = finding.id;
  if (finding.severity == Severity::INFO) text += " (info)";
  if (finding.offset) text += " at " + Hex(*finding.offset);
  return text + ": " + TerminalSafe(finding.text);
}

}  // namespace

void CheckSummary::Count(Verdict verdict, bool unrecognised) {
  ++files;
  switch (verdict) {
    case Verdict::OK:
      ++ok;
      break;
    case Verdict::WARN:
      ++warn;
      break;
    case Verdict::FAIL:
      ++fail;
      break;
  }
  if (unrecognised) ++notRecognised;
}

CheckResult JudgeFile(const FileResult& result, FileBytes& bytes) {
  return JudgeFile(result, CheckFile(result, bytes));
}

CheckResult JudgeFile(const FileResult& result, std::vector<Finding> findings) {
  CheckResult judged;
  judged.path = result.path;
  judged.probe = result.probe;
  judged.fileSize = result.fileSize;
  // A failure the pixels show to be a writer's habit that every reader takes is a warning.
  if (std::optional<Finding> decoded = DecodedSizeFinding(result)) {
    judged.reasons.push_back(std::move(*decoded));
    judged.verdict = Verdict::WARN;
    return judged;
  }
  if (const std::optional<Finding> failure = FailureFinding(result)) {
    judged.verdict = Verdict::FAIL;
    judged.notRecognised = failure->id == FAIL_NOT_THIS_FORMAT ||
                           (result.probe == 0 && (result.diagnosis ? !UnreadableReason(failure->id)
                                                                   : result.fileSize.has_value()));
    judged.reasons.push_back(*failure);
    return judged;
  }
  judged.reasons = std::move(findings);
  for (const Finding& finding : judged.reasons) {
    if (finding.severity != Severity::INFO) judged.verdict = Verdict::WARN;
  }
  return judged;
}

CheckResult FailedFile(std::uint64_t position, const std::string& path, const char* id,
                       const std::string& text) {
  CheckResult failed;
  failed.position = position;
  failed.path = path;
  failed.verdict = Verdict::FAIL;
  Finding reason;
  reason.id = id;
  reason.severity = Severity::FAIL;
  reason.text = text;
  failed.reasons.push_back(std::move(reason));
  return failed;
}

std::string CheckLine(const CheckResult& result, bool colour) {
  const std::string_view verdict = VerdictName(result.verdict);
  std::string line = colour ? VerdictColour(result.verdict) + std::string(verdict) + "\x1B[0m"
                            : std::string(verdict);
  line.append(5 - verdict.size(), ' ');
  line += DisplayArgument(result.path);
  const char* separator = ": ";
  std::size_t shown = 0;
  for (const Finding& finding : result.reasons) {
    if (shown == REASONS_SHOWN) break;
    line += separator + ReasonText(finding);
    separator = "; ";
    ++shown;
  }
  if (result.reasons.size() > shown) {
    line += "; and " + std::to_string(result.reasons.size() - shown) + " more";
  }
  return line + "\n";
}

std::string CheckJson(const CheckResult& result) {
  Json line;
  // The position first, so that the lines of several runs sort back into one list's order.
  line["position"] = result.position;
  const std::string path = ValidUtf8(result.path);
  line["path"] = path;
  if (path != result.path) {
    std::string hex;
    for (const char byte : result.path) {
      char digits[3];
      std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(byte));
      hex += digits;
    }
    line["pathBytes"] = hex;
  }
  line["verdict"] = VerdictName(result.verdict);
  line["probe"] = result.probe;
  line["notRecognised"] = result.notRecognised;
  line["fileSize"] = result.fileSize ? Json(*result.fileSize) : Json(nullptr);
  Json reasons = Json::array();
  for (const Finding& finding : result.reasons) {
    if (reasons.size() == REASONS_IN_JSON) break;
    Json reason;
    reason["id"] = finding.id;
    reason["severity"] = SeverityName(finding.severity);
    reason["offset"] = finding.offset ? Json(*finding.offset) : Json(nullptr);
    reason["size"] = finding.size;
    reason["text"] = finding.text;
    reasons.push_back(std::move(reason));
  }
  const std::size_t leftOut = result.reasons.size() - reasons.size();
  line["reasons"] = std::move(reasons);
  if (leftOut > 0) line["reasonsLeftOut"] = leftOut;
  return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string LeftOutText(std::uint64_t leftOut) {
  return std::to_string(leftOut) + " left out: not .tga/.ras and not taken by the probe";
}

std::string SummaryLine(const CheckSummary& summary) {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", summary.seconds);
  std::string line = std::to_string(summary.files) + (summary.files == 1 ? " file: " : " files: ") +
                     std::to_string(summary.ok) + " ok, " + std::to_string(summary.warn) +
                     " warn, " + std::to_string(summary.fail) + " fail";
  if (summary.notRecognised > 0) {
    line += " (" + std::to_string(summary.notRecognised) + " not recognised)";
  }
  line += std::string(" in ") + seconds + " s";
  if (summary.leftOut > 0) line += "; " + LeftOutText(summary.leftOut);
  return line + "\n";
}

std::string SummaryJson(const CheckSummary& summary) {
  Json counts;
  counts["files"] = summary.files;
  counts["ok"] = summary.ok;
  counts["warn"] = summary.warn;
  counts["fail"] = summary.fail;
  counts["notRecognised"] = summary.notRecognised;
  if (summary.leftOut > 0) counts["leftOut"] = summary.leftOut;
  // Milliseconds are all a person reads, and the only value that differs between two runs.
  counts["seconds"] = static_cast<double>(static_cast<std::int64_t>(summary.seconds * 1000)) / 1000;
  Json line;
  line["summary"] = std::move(counts);
  return line.dump() + "\n";
}

}  // namespace zda::dump
