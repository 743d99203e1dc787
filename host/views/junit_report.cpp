/*
 * Builds the JUnit report as plain strings. JunitTestCase turns one file's findings into an
 * element, and JunitDocument wraps the elements, already joined, in the suite and its totals.
 * Paths, ids and finding words go through XmlText on the way in, so JunitDocument inserts the
 * elements as they are: escaping them again would destroy their markup. Nothing is kept between
 * calls.
 */
#include "junit_report.h"

#include <cstdio>

#include "host/system/text_encoding.h"

namespace zda::dump {

namespace {

constexpr const char* SUITE_NAME = "zda-dump --check";

std::string Escape(unsigned codePoint, bool unicode) {
  char text[16];
  std::snprintf(text, sizeof text, unicode ? "\\u%04X" : "\\x%02X", codePoint);
  return text;
}

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", seconds);
  return text;
}

}  // namespace

// ValidUtf8 runs first, so the loop meets only whole sequences and can copy bytes from 0x80 up one
// at a time.
std::string XmlText(std::string_view bytes) {
  const std::string text = ValidUtf8(bytes);
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    switch (byte) {
      case '&':
        out += "&amp;";
        continue;
      case '<':
        out += "&lt;";
        continue;
      case '>':
        out += "&gt;";
        continue;
      case '"':
        out += "&quot;";
        continue;
      case '\'':
        out += "&apos;";
        continue;
      // Written raw in an attribute, these three would be read back as spaces; as references they
      // survive.
      case '\t':
        out += "&#9;";
        continue;
      case '\n':
        out += "&#10;";
        continue;
      case '\r':
        out += "&#13;";
        continue;
      default:
        break;
    }
    // The permitted controls have already left through the switch. Byte 0x01, for example, becomes
    // the four characters \x01.
    if (byte < 0x20) {
      out += Escape(byte, false);
    } else if (byte == 0xEF && text.compare(at + 1, 1, "\xBF") == 0 && at + 2 < text.size() &&
               (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) {
      out += Escape(text[at + 2] == '\xBE' ? 0xFFFEu : 0xFFFFu, true);
      // U+FFFE is EF BF BE in UTF-8: two bytes are skipped here and the loop's own step passes the
      // third.
      at += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

std::string JunitTestCase(const CheckResult& result) {
  std::string failures;
  std::string output;
  for (const Finding& finding : result.reasons) {
    const std::string text = XmlText(ReasonWords(finding));
    if (finding.severity == Severity::FAIL) {
      failures += "      <failure type=\"" + XmlText(finding.id) + "\" message=\"" + text + "\">" +
                  text + "</failure>\n";
    } else {
      // XmlText leaves no raw line feed in the text, so a finding takes exactly one line.
      output += std::string(SeverityName(finding.severity)) + " " + text + "\n";
    }
  }
  std::string element =
      "    <testcase name=\"" + XmlText(result.path) + "\" classname=\"zda-dump.check\"";
  if (failures.empty() && output.empty()) return element + "/>\n";
  element += ">\n" + failures;
  if (!output.empty()) element += "      <system-out>" + output + "</system-out>\n";
  return element + "    </testcase>\n";
}

std::string JunitDocument(const CheckSummary& summary, std::string_view testCases) {
  // The single suite holds all cases, so both elements carry the same counts.
  const std::string counts = " tests=\"" + std::to_string(summary.files) + "\" failures=\"" +
                             std::to_string(summary.fail) + "\" errors=\"0\"";
  const std::string time = " time=\"" + Seconds(summary.seconds) + "\"";
  std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"" +
                         std::string(SUITE_NAME) + "\"" + counts + time + ">\n";
  document += "  <testsuite name=\"" + std::string(SUITE_NAME) + "\"" + counts + " skipped=\"0\"" +
              time + ">\n";
  document += testCases;
  return document + "  </testsuite>\n</testsuites>\n";
}

}  // namespace zda::dump
