/*
 * Turns findings into the JSON issues of one array, file by file. GitlabIssues joins the objects
 * of one file, and GitlabArray joins the files' texts. Its flag, set by the first text that is not
 * empty, decides later commas and the line end before the closing bracket, so one object must
 * serve the whole report.
 */
#include "gitlab_report.h"

#include <cstdint>
#include <cstdio>
#include <sstream>

#include "host/system/text_encoding.h"
#include "json_writer.h"

namespace zda::dump {

namespace {

const char* GitlabSeverity(Severity severity) {
  switch (severity) {
    case Severity::INFO:
      return "info";
    case Severity::WARN:
      return "major";
    case Severity::FAIL:
      return "critical";
  }
  return "critical";
}

// 64-bit FNV-1a, the same finding of the same file giving the same number in every run.
std::uint64_t Fnv1a(std::string_view bytes, std::uint64_t hash) {
  for (const char byte : bytes) {
    // Widened as an unsigned byte: a negative char would set the high bits and change the hash.
    hash ^= static_cast<std::uint8_t>(byte);
    hash *= 0x100000001B3u;
  }
  return hash;
}

// What tells one issue from another across runs: the file, the rule, the place and the words,
// hashed twice from different starts into 32 hexadecimal digits.
std::string Fingerprint(const std::string& path, const Finding& finding) {
  // The zero bytes keep neighbouring fields apart, and "-" tells a finding without an offset from
  // one at 0. Severity stays out of the key, so a change of severity alone keeps the fingerprint.
  std::string key = path;
  key += '\0';
  key += finding.id;
  key += '\0';
  key += finding.offset ? std::to_string(*finding.offset) : "-";
  key += '\0';
  key += finding.text;
  char text[40];
  std::snprintf(text, sizeof text, "%016llx%016llx",
                static_cast<unsigned long long>(Fnv1a(key, 0xCBF29CE484222325u)),
                static_cast<unsigned long long>(Fnv1a(key, 0x84222325CBF29CE4u)));
  return text;
}

std::string Issue(const std::string& path, const Finding& finding) {
  std::ostringstream out;
  {
    JsonWriter json(out);
    json.ObjectBegin();
    json.Key("description");
    json.String(ReasonWords(finding));
    json.Key("check_name");
    json.String(finding.id);
    json.Key("fingerprint");
    json.String(Fingerprint(path, finding));
    json.Key("severity");
    json.String(GitlabSeverity(finding.severity));
    json.Key("location");
    json.ObjectBegin();
    json.Key("path");
    // Only this path is made valid UTF-8; the fingerprint hashes the exact bytes.
    json.String(ValidUtf8(path));
    json.Key("lines");
    json.ObjectBegin();
    json.Key("begin");
    json.Number(1);
    json.ObjectEnd();
    json.ObjectEnd();
    json.ObjectEnd();
  }
  return out.str();
}

}  // namespace

std::string GitlabIssues(const CheckResult& result) {
  std::string issues;
  for (const Finding& finding : result.reasons) {
    if (!issues.empty()) issues += ",\n";
    issues += Issue(result.path, finding);
  }
  return issues;
}

std::string GitlabArray::Add(const std::string& issues) {
  // Texts "A", "" and "B" come back as "A", "" and ",\nB": the empty one leaves no stray comma.
  if (issues.empty()) return {};
  const bool first = !any_;
  any_ = true;
  return first ? issues : ",\n" + issues;
}

}  // namespace zda::dump
