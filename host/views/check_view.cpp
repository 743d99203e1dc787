/*
 * Turns the examination of a file into a verdict with reasons, and writes it as text or JSON.
 * JudgeFile lets a failure decide first and the rules' findings only when there is none;
 * FailedFile builds the same CheckResult for a file that has no examination. JudgeFile leaves
 * position, image and sha256 unset, so they have to be filled in before CheckJson or
 * CheckSummaryLine if they are to appear. CheckSummary::Count adds up the verdicts, which
 * SummaryLine and SummaryJson write at the end.
 */
#include "check_view.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <utility>

#include "host/model/picture_rules.h"
#include "host/system/terminal_text.h"
#include "json_view.h"

namespace zda::dump {

namespace {

// The reasons of the plug-in's analysis that say the file could not be read at all: such a file
// is not one the plug-in failed to recognise.
bool UnreadableReason(std::string_view id) {
  // Compared with the id of a failure finding as plain text, so these spellings must stay equal to
  // the ids that the analysis gives.
  return id == "file-not-opened" || id == "file-not-measured";
}

}  // namespace

// The words appear in the text lines, the JSON and the CSV report alike. VerdictAndPath relies on
// them being no longer than five characters. A value outside the enum counts as "fail".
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

namespace {

// Green, yellow, red: the colours a terminal gives to passing, doubtful and failing.
const char* VerdictColour(Verdict verdict) {
  // Gives only the opening sequence; VerdictAndPath adds the reset after the word.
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

// The finding's text may carry bytes of the file, so it passes through TerminalSafe. "(info)"
// marks a reason that had no part in the verdict.
std::string ReasonText(const Finding& finding) {
  std::string text = finding.id;
  if (finding.severity == Severity::INFO) text += " (info)";
  if (finding.offset) text += " at " + Hex(*finding.offset);
  return text + ": " + TerminalSafe(finding.text);
}

}  // namespace

// To be called once for each file: files then stays the sum of ok, warn and fail. notRecognised is
// a share of the failures, not a fourth class. The fields leftOut and seconds are set elsewhere.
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

// CheckFile is called even when the file failed; the overload that receives its findings then
// drops them in favour of the failure.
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
    // This test has to stay ahead of FailureFinding, which could otherwise turn the same file into
    // a FAIL. The finding becomes the only reason, and the verdict is WARN whatever severity it
    // carries.
    judged.reasons.push_back(std::move(*decoded));
    judged.verdict = Verdict::WARN;
    return judged;
  }
  if (const std::optional<Finding> failure = FailureFinding(result)) {
    judged.verdict = Verdict::FAIL;
    // With probe 0 the file must also have been readable. If there is a diagnosis, its reason
    // decides: "file-not-opened" gives false. Without one, a known size is the evidence, and a
    // size of 0 counts as known.
    judged.notRecognised = failure->id == FAIL_NOT_THIS_FORMAT ||
                           (result.probe == 0 && (result.diagnosis ? !UnreadableReason(failure->id)
                                                                   : result.fileSize.has_value()));
    judged.reasons.push_back(*failure);
    return judged;
  }
  // The findings are moved, so the loop below has to read judged.reasons and not the parameter.
  judged.reasons = std::move(findings);
  for (const Finding& finding : judged.reasons) {
    if (finding.severity == Severity::FAIL) judged.verdict = Verdict::FAIL;
    // WARN raises only an OK, so the order of the findings does not matter: FAIL then WARN ends as
    // FAIL, just as WARN then FAIL does. INFO leaves the verdict alone.
    if (finding.severity == Severity::WARN && judged.verdict == Verdict::OK) {
      judged.verdict = Verdict::WARN;
    }
  }
  return judged;
}

// The probe stays 0 and the size empty, yet notRecognised stays false: the file counts as a
// failure, not as one of an unknown format.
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

namespace {

// The verdict, coloured when colour is on, padded to one width, and the path.
std::string VerdictAndPath(const CheckResult& result, bool colour) {
  const std::string_view verdict = VerdictName(result.verdict);
  std::string line = colour ? VerdictColour(result.verdict) + std::string(verdict) + "\x1B[0m"
                            : std::string(verdict);
  // Added after the reset, so the escape bytes do not count towards the width. "ok" gets three
  // spaces, "warn" and "fail" one. A word of more than five characters would make the subtraction
  // wrap.
  line.append(5 - verdict.size(), ' ');
  return line + DisplayArgument(result.path);
}

}  // namespace

std::string CheckLine(const CheckResult& result, bool colour) {
  std::string line = VerdictAndPath(result, colour);
  const char* separator = ": ";
  std::size_t shown = 0;
  for (const Finding& finding : result.reasons) {
    // Reasons are shown in the order they were found, not by severity. With 13 of them, ten are
    // written, followed by "; and 3 more"; with none, the line ends after the path.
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

namespace {

// Every key always, null where the header was not read, so that a table of the lines has its
// columns.
void WriteImageFacts(JsonWriter& json, const std::optional<ImageFacts>& image) {
  // Each pair joins a key to a pointer to the member that holds its value. The order of the pairs
  // is the order of the keys in the output.
  for (const auto& [key, text] : {std::pair{"format", &ImageFacts::format},
                                  std::pair{"formatVersion", &ImageFacts::formatVersion}}) {
    json.Key(key);
    if (image) {
      json.String((*image).*text);
    } else {
      json.Null();
    }
  }
  for (const auto& [key, number] :
       {std::pair{"width", &ImageFacts::width}, std::pair{"height", &ImageFacts::height},
        std::pair{"depth", &ImageFacts::depth}}) {
    json.Key(key);
    json.NumberOrNull(image ? std::optional<std::uint64_t>((*image).*number) : std::nullopt);
  }
  json.Key("compression");
  if (image) {
    json.String(image->compression);
  } else {
    json.Null();
  }
}

}  // namespace

std::string CheckSummaryLine(const CheckResult& result, bool colour) {
  std::string line = VerdictAndPath(result, colour) + ": ";
  // Facts read from the header come first, even for a file marked as not recognised.
  line += result.image           ? ImageFactsText(*result.image)
          : result.notRecognised ? "not recognised as TGA or Sun raster"
                                 : "header not read";
  // The views point into result.reasons, which does not change while they are in use.
  std::vector<std::string_view> ids;
  for (const Finding& finding : result.reasons) {
    if (finding.severity == Severity::INFO ||
        std::find(ids.begin(), ids.end(), finding.id) != ids.end()) {
      continue;
    }
    // The first id follows a semicolon and the later ones a comma, each id once: findings a, b, a
    // give "; a, b". A file with only INFO findings gets no ids.
    line += (ids.empty() ? "; " : ", ") + finding.id;
    ids.push_back(finding.id);
  }
  return line + "\n";
}

// Unlike ReasonText, this neither escapes the text nor marks INFO, so the caller has to escape it
// for the format it writes.
std::string ReasonWords(const Finding& finding) {
  std::string words = finding.id;
  if (finding.offset) words += " at " + Hex(*finding.offset);
  return words + ": " + finding.text;
}

std::string CheckJson(const CheckResult& result) {
  std::ostringstream line;
  JsonWriter json(line);
  json.ObjectBegin();
  // The position first, so that the lines of several runs sort back into one list's order.
  json.Key("position");
  json.Number(result.position);
  WritePath(json, result.path);
  json.Key("verdict");
  json.String(VerdictName(result.verdict));
  json.Key("probe");
  json.Number(result.probe);
  json.Key("notRecognised");
  json.Bool(result.notRecognised);
  json.Key("fileSize");
  json.NumberOrNull(result.fileSize);
  WriteImageFacts(json, result.image);
  // Left out when there is no checksum, unlike the image keys, which are written as null.
  if (result.sha256) {
    json.Key("sha256");
    json.String(*result.sha256);
  }
  json.Key("reasons");
  json.ArrayBegin();
  const std::size_t shown = std::min(result.reasons.size(), REASONS_IN_JSON);
  for (std::size_t index = 0; index < shown; ++index) WriteFinding(json, result.reasons[index]);
  json.ArrayEnd();
  // Present only when the list was cut: 1200 reasons give 1000 in the array and 200 here.
  if (result.reasons.size() > shown) {
    json.Key("reasonsLeftOut");
    json.Number(result.reasons.size() - shown);
  }
  json.ObjectEnd();
  line << '\n';  // after the document, which the writer wrote as it closed
  return line.str();
}

std::string LeftOutText(std::uint64_t leftOut) {
  return std::to_string(leftOut) + " left out: not .tga/.ras and not taken by the probe";
}

std::string SummaryLine(const CheckSummary& summary) {
  char seconds[32];
  // Two decimals; std::to_string would write six.
  std::snprintf(seconds, sizeof seconds, "%.2f", summary.seconds);
  std::string line = std::to_string(summary.files) + (summary.files == 1 ? " file: " : " files: ") +
                     std::to_string(summary.ok) + " ok, " + std::to_string(summary.warn) +
                     " warn, " + std::to_string(summary.fail) + " fail";
  // The brackets follow the fail count because these files are already part of it.
  if (summary.notRecognised > 0) {
    line += " (" + std::to_string(summary.notRecognised) + " not recognised)";
  }
  line += std::string(" in ") + seconds + " s";
  if (summary.leftOut > 0) line += "; " + LeftOutText(summary.leftOut);
  return line + "\n";
}

std::string SummaryJson(const CheckSummary& summary, const RuleSettings& rules) {
  std::ostringstream line;
  JsonWriter json(line);
  json.ObjectBegin();
  json.Key("summary");
  json.ObjectBegin();
  json.Key("files");
  json.Number(summary.files);
  json.Key("ok");
  json.Number(summary.ok);
  json.Key("warn");
  json.Number(summary.warn);
  json.Key("fail");
  json.Number(summary.fail);
  json.Key("notRecognised");
  json.Number(summary.notRecognised);
  if (summary.leftOut > 0) {
    json.Key("leftOut");
    json.Number(summary.leftOut);
  }
  // Milliseconds are all a person reads, and the only value that differs between two runs.
  json.Key("seconds");
  // The cast cuts and does not round: 0.4239 s becomes 423 and is written as 0.423.
  json.Real(static_cast<double>(static_cast<std::int64_t>(summary.seconds * 1000)) / 1000);
  if (!rules.empty()) {
    json.Key("rules");
    json.ObjectBegin();
    // Lists only the rules that were given a level, not the ones left at their own severity.
    for (const auto& [id, level] : rules) {
      json.Key(id);
      json.String(RuleLevelName(level));
    }
    json.ObjectEnd();
  }
  json.ObjectEnd();
  json.ObjectEnd();
  line << '\n';  // after the document, which the writer wrote as it closed
  return line.str();
}

}  // namespace zda::dump
