/*
 * Writes the results of a whole collection as one HTML page and as a CSV table, both from the same
 * ReportEntry list. ReportEntryOf reduces a CheckResult to what a row needs. WriteReportHtml fills
 * the markers of the template, and for MODEL calls WriteModel, which embeds the run's facts, the
 * rules and the files as JSON for the page's script. Rows carry no keys in either form, so the
 * order of the columns is a contract with whoever reads them. A row links to a file's own page by
 * the name PageFileName gives.
 */
#include "collection_report.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "host/model/rules.h"
#include "host/system/text_encoding.h"
#include "html_page.h"
#include "json_writer.h"
#include "report_assets.h"

namespace zda::dump {

namespace {

// Page names keep this much of the file's name: enough to tell files apart by eye, short enough
// for every file system.
constexpr std::size_t PAGE_NAME_KEPT = 80;

// The ranges are spelled out so that the locale has no say, and bytes outside ASCII fail the test.
// PageFileName and UrlPath both depend on it: a character added here would appear unchanged in
// file names and in URLs.
bool PlainCharacter(char character) {
  return (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z') ||
         (character >= '0' && character <= '9') || character == '.' || character == '-' ||
         character == '_';
}

// Keeps an unknown number, an empty cell, apart from a known zero, "0".
std::string OrEmpty(const std::optional<std::uint64_t>& number) {
  return number ? std::to_string(*number) : std::string();
}

// The JSON text with every '<' written as the escape \u003c, so that no path ("</script>") ends
// the element that holds it; '<' can only stand inside a JSON string, where the escape reads back
// as the same character.
void WriteScriptSafe(std::ostream& out, const std::string& json) {
  // start is the first byte not yet written. For "a<b" the loop writes "a" and the escape and
  // moves start to 2; the last write adds "b". Since single characters are replaced, a JSON text
  // may be passed in pieces cut at any point.
  std::size_t start = 0;
  for (std::size_t less = json.find('<'); less != std::string::npos; less = json.find('<', start)) {
    out.write(json.data() + start, static_cast<std::streamsize>(less - start));
    out << "\\u003c";
    start = less + 1;
  }
  out.write(json.data() + start, static_cast<std::streamsize>(json.size() - start));
}

void StringOrNull(JsonWriter& json, const std::optional<std::string>& text) {
  if (text) {
    json.String(*text);
  } else {
    json.Null();
  }
}

// A file as one array, the columns the script names (FILE_COLUMNS in report.js).
void WriteEntry(JsonWriter& json, const ReportEntry& entry) {
  json.ArrayBegin();
  // A path may hold bytes that are not UTF-8, which JSON text cannot carry.
  json.String(ValidUtf8(entry.path));
  json.String(VerdictName(entry.verdict));
  // A missing value is written as null and not skipped, because leaving it out would shift the
  // later columns by one.
  StringOrNull(json, entry.image ? std::optional(entry.image->format) : std::nullopt);
  StringOrNull(json, entry.image ? std::optional(entry.image->formatVersion) : std::nullopt);
  json.NumberOrNull(entry.image ? std::optional<std::uint64_t>(entry.image->width) : std::nullopt);
  json.NumberOrNull(entry.image ? std::optional<std::uint64_t>(entry.image->height) : std::nullopt);
  json.NumberOrNull(entry.image ? std::optional<std::uint64_t>(entry.image->depth) : std::nullopt);
  StringOrNull(json, entry.image ? std::optional(entry.image->compression) : std::nullopt);
  json.NumberOrNull(entry.fileSize);
  StringOrNull(json, entry.sha256);
  json.ArrayBegin();
  for (const std::string& rule : entry.rules) json.String(rule);
  json.ArrayEnd();
  // The name is worked out afresh from position and path, so the page must be saved under what
  // PageFileName returns for the same two values. Without a page the column is null and the row
  // has no link.
  StringOrNull(json,
               entry.page ? std::optional(PageFileName(entry.position, entry.path)) : std::nullopt);
  json.Bool(entry.notRecognised);
  json.ArrayEnd();
}

void WriteRunFacts(JsonWriter& json, const RunFacts& facts) {
  json.Key("run");
  json.ObjectBegin();
  // The keys are what the script reads and differ from some member names, such as "zdaDump" for
  // dumpVersion and "pages" for pagesLink.
  for (const auto& [key, text] :
       {std::pair{"date", &facts.date}, std::pair{"zdaDump", &facts.dumpVersion},
        std::pair{"pluginFile", &facts.pluginFile},
        std::pair{"pluginVersion", &facts.pluginVersion},
        std::pair{"commandLine", &facts.commandLine}, std::pair{"pages", &facts.pagesLink}}) {
    json.Key(key);
    json.String(ValidUtf8(*text));
  }
  json.Key("processors");
  json.Number(facts.processors);
  json.Key("jobs");
  json.Number(facts.jobs);
  json.Key("seconds");
  // Cut to whole milliseconds, as in SummaryJson.
  json.Real(static_cast<double>(static_cast<std::int64_t>(facts.seconds * 1000)) / 1000);
  json.Key("leftOut");
  json.Number(facts.leftOut);
  json.ObjectEnd();
}

// Every rule and its severity in force, then zda-dump's own failures: what judged the files.
void WriteRules(JsonWriter& json, const RuleSettings& settings) {
  json.Key("rules");
  json.ArrayBegin();
  for (const Rule& rule : CheckRules()) {
    json.ArrayBegin();
    json.String(rule.id);
    const auto set = settings.find(rule.id);
    // A level set for this run takes the place of the rule's own severity, so the table shows what
    // the files were judged by.
    json.String(set != settings.end() ? RuleLevelName(set->second) : SeverityName(rule.severity));
    json.String(rule.format);
    json.String(rule.summary);
    json.ArrayEnd();
  }
  for (const FailureKind& kind : CheckFailureKinds()) {
    // The same four columns as a rule. The severity is fixed, as the settings are not consulted
    // for these.
    json.ArrayBegin();
    json.String(kind.id);
    json.String("fail");
    json.String("both");
    json.String(kind.summary);
    json.ArrayEnd();
  }
  json.ArrayEnd();
}

// Writes the frame with an empty file list first, then splits it at that list and streams the
// entries in between. This way the JSON of a large collection is not held in memory as a whole.
void WriteModel(std::ostream& out, const std::vector<ReportEntry>& entries, const RunFacts& facts) {
  std::ostringstream head;
  {
    JsonWriter json(head);
    json.ObjectBegin();
    WriteRunFacts(json, facts);
    WriteRules(json, facts.rules);
    json.Key("files");
    json.ArrayBegin();
    json.ArrayEnd();
    json.ObjectEnd();
  }
  // The files go where the empty array stands, written a few at a time.
  const std::string text = head.str();
  // Searched from the end, since a rule's summary or a path may contain "[]" as well. This needs
  // "files" to stay the last key and the writer to put nothing between the brackets.
  const std::size_t files = text.rfind("[]");
  // The head goes out up to and including "[". The closing "]" and what follows it are written
  // after the loop, so an empty list gives "[]" again.
  WriteScriptSafe(out, text.substr(0, files + 1));
  std::ostringstream part;
  for (std::size_t index = 0; index < entries.size(); ++index) {
    if (index > 0) part << ',';
    // Each entry is a complete document to its own writer, so the commas between entries are put
    // in by hand.
    JsonWriter json(part);
    WriteEntry(json, entries[index]);
    // Passes the text on once more than 65,536 bytes have gathered, and at the last entry, so that
    // nothing is left in the buffer.
    if (part.tellp() > 1 << 16 || index + 1 == entries.size()) {
      WriteScriptSafe(out, part.str());
      part.str({});
    }
  }
  WriteScriptSafe(out, text.substr(files + 1));
}

}  // namespace

ReportEntry ReportEntryOf(const CheckResult& result) {
  ReportEntry entry;
  entry.position = result.position;
  entry.path = result.path;
  entry.verdict = result.verdict;
  entry.notRecognised = result.notRecognised;
  entry.fileSize = result.fileSize;
  entry.image = result.image;
  entry.sha256 = result.sha256;
  for (const Finding& finding : result.reasons) {
    // Keeps each id once, in the order first met, so a rule that found many places in a file is
    // listed one time. INFO findings are kept too, unlike in CheckSummaryLine.
    if (std::find(entry.rules.begin(), entry.rules.end(), finding.id) == entry.rules.end()) {
      entry.rules.push_back(finding.id);
    }
  }
  return entry;
}

// The position keeps names apart when files in different folders are called the same. Position 42
// and "in/my photo.tga" give "000042-my_photo.tga.html".
std::string PageFileName(std::uint64_t position, const std::string& path) {
  // Both kinds of slash end a folder name, whichever system the path comes from. A path without
  // one is used whole.
  const std::size_t slash = path.find_last_of("/\\");
  std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
  // Cut from the front, so that the end of the name with its extension survives.
  if (name.size() > PAGE_NAME_KEPT) name.erase(0, name.size() - PAGE_NAME_KEPT);
  // Works byte by byte: a character of two bytes in UTF-8 becomes two underscores.
  for (char& character : name) {
    if (!PlainCharacter(character)) character = '_';
  }
  char number[24];
  std::snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(position));
  return std::string(number) + "-" + name + ".html";
}

std::string UtcNow() {
  // Rounded down to whole seconds first; what remains after taking off the start of the day is the
  // time of day, in UTC as the final Z says.
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  const auto day = std::chrono::floor<std::chrono::days>(now);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss time(now - day);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return text;
}

std::string CsvField(std::string_view text) {
  // A field is quoted only when it holds a comma, a quote or a line break. Quotes inside are
  // doubled: a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char character : text) {
    quoted += character;
    if (character == '"') quoted += '"';
  }
  return quoted + "\"";
}

void WriteReportCsv(std::ostream& out, const std::vector<ReportEntry>& entries) {
  // The names must keep the order in which the loop writes the values. The line ends are written
  // out as CR LF, so the stream should be binary: text mode on Windows would add a second CR.
  out << "position,path,verdict,notRecognised,format,formatVersion,width,height,depth,"
         "compression,fileSize,sha256,reasons\r\n";
  for (const ReportEntry& entry : entries) {
    const std::optional<ImageFacts>& image = entry.image;
    std::string rules;
    // The ids share one cell with spaces between them. This cell, the version and the compression
    // are written without CsvField, so they must not contain commas, quotes or line breaks.
    for (const std::string& rule : entry.rules) rules += (rules.empty() ? "" : " ") + rule;
    out << entry.position << ',' << CsvField(ValidUtf8(entry.path)) << ','
        << VerdictName(entry.verdict) << ',' << (entry.notRecognised ? "true" : "false") << ','
        << CsvField(image ? image->format : "") << ',' << (image ? image->formatVersion : "") << ','
        << (image ? std::to_string(image->width) : "") << ','
        << (image ? std::to_string(image->height) : "") << ','
        << (image ? std::to_string(image->depth) : "") << ',' << (image ? image->compression : "")
        << ',' << OrEmpty(entry.fileSize) << ',' << entry.sha256.value_or("") << ',' << rules
        << "\r\n";
  }
}

void WriteReportHtml(std::ostream& out, const std::vector<ReportEntry>& entries,
                     const RunFacts& facts) {
  (void)WriteTemplate(out, REPORT_HTML, [&](std::string_view marker) {
    if (marker == "TITLE") {
      out << "zda-dump --check report, " << HtmlEscaped(facts.date);
    } else if (marker == "STYLE") {
      out << REPORT_CSS;
    } else if (marker == "SCRIPT") {
      out << REPORT_JS;
    } else if (marker == "MODEL") {
      WriteModel(out, entries, facts);
    } else {
      // An unknown marker is put back with its @ signs, so other text in the template that looks
      // like a marker is kept.
      out << '@' << marker << '@';
    }
    return true;
  });
}

// Encodes everything but plain characters, "/" and "~", byte by byte: a space becomes "%20" and
// the UTF-8 bytes C3 A9 become "%C3%A9". A "%" is encoded too, so a path must not pass through
// twice.
std::string UrlPath(const std::string& utf8Path) {
  static constexpr char DIGITS[] = "0123456789ABCDEF";
  std::string url;
  for (const char character : utf8Path) {
    if (PlainCharacter(character) || character == '/' || character == '~') {
      url += character;
    } else {
      // Made unsigned so that both halves are indexes from 0 to 15; a negative char would reach
      // outside DIGITS.
      const auto byte = static_cast<unsigned char>(character);
      url += '%';
      url += DIGITS[byte >> 4];
      url += DIGITS[byte & 0xF];
    }
  }
  return url;
}

}  // namespace zda::dump
