/*
 * Turns the findings of one checked file into workflow command text, one line for each reason in
 * the order the result holds them. GithubLines builds a line from the path, the rule's id and the
 * reason's words, each passed through the escaping its position needs. No state is kept between
 * calls.
 */
#include "github_lines.h"

#include "host/system/terminal_text.h"
#include "host/system/text_encoding.h"

namespace zda::dump {

namespace {

// One pass over the input, so a '%' written here is not escaped again: a literal "%0A" in the text
// becomes "%250A" and does not read back as a line end.
std::string Escaped(std::string_view text, bool property) {
  std::string out;
  out.reserve(text.size());
  for (const char character : text) {
    switch (character) {
      case '%':
        out += "%25";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      case ':':
        out += property ? "%3A" : ":";
        break;
      case ',':
        out += property ? "%2C" : ",";
        break;
      default:
        out += character;
    }
  }
  return out;
}

const char* Command(Severity severity) {
  switch (severity) {
    case Severity::INFO:
      return "notice";
    case Severity::WARN:
      return "warning";
    case Severity::FAIL:
      return "error";
  }
  return "error";
}

}  // namespace

std::string GithubData(std::string_view text) {
  return Escaped(text, false);
}

std::string GithubProperty(std::string_view text) {
  return Escaped(text, true);
}

std::string GithubLines(const CheckResult& result) {
  // The path exactly, so that the annotation finds its file; the texts without terminal controls.
  const std::string file = GithubProperty(ValidUtf8(result.path));
  std::string lines;
  for (const Finding& finding : result.reasons) {
    const std::string message = TerminalSafe(ReasonWords(finding), true);
    lines += std::string("::") + Command(finding.severity) + " file=" + file +
             ",line=1,title=" + GithubProperty(finding.id) + "::" + GithubData(message) + "\n";
  }
  return lines;
}

}  // namespace zda::dump
