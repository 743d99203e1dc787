// The report of a whole --check run that a person reads and files: one self-contained HTML page
// (the counts by verdict and by rule, a table of every file, the run's facts) or one CSV table,
// written once the run ends from a small entry kept per file.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "check_view.h"
#include "host/model/image_facts.h"
#include "host/model/rule_settings.h"

namespace zda::dump {

struct ReportEntry {
  std::uint64_t position = 0;
  std::string path;  // as the check line shows it
  Verdict verdict = Verdict::OK;
  bool notRecognised = false;
  std::optional<std::uint64_t> fileSize;
  std::optional<ImageFacts> image;
  std::optional<std::string> sha256;
  std::vector<std::string> rules;  // the ids of the file's reasons, each once, in order
  bool page = false;               // --pages wrote the file's page (PageFileName)
};

ReportEntry ReportEntryOf(const CheckResult& result);

// The name of a file's page inside the folder of --pages: its place in the list, which makes it
// unique, and its name with every character but letters, digits, '.', '-' and '_' made '_', so
// that no name leads out of the folder or means anything to a shell or a browser.
std::string PageFileName(std::uint64_t position, const std::string& path);

// What the report says of the run itself.
struct RunFacts {
  std::string date;  // UTC, ISO 8601
  std::string dumpVersion;
  std::string pluginFile;
  std::string pluginVersion;
  std::string commandLine;
  unsigned processors = 0;
  unsigned jobs = 0;
  double seconds = 0;
  std::uint64_t leftOut = 0;
  // The link from the report to the folder of --pages, "" when none: URL-encoded, ending in '/'.
  std::string pagesLink;
  RuleSettings rules;  // the severities --rule and --rules set; the others are the rules' own
};

// The present moment as RunFacts::date writes it, "2026-12-18T11:02:48Z".
std::string UtcNow();

// RFC 4180: fields in double quotes when they hold a comma, a quote or a line end, a quote inside
// doubled, lines ended by CR LF.
std::string CsvField(std::string_view text);
void WriteReportCsv(std::ostream& out, const std::vector<ReportEntry>& entries);
void WriteReportHtml(std::ostream& out, const std::vector<ReportEntry>& entries,
                     const RunFacts& facts);

// A relative path as the part of a URL that names it: each part percent-encoded but '/'.
std::string UrlPath(const std::string& utf8Path);

}  // namespace zda::dump
