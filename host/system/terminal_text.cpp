/*
 * Turns names, messages and reports into UTF-8 that a terminal prints without acting on it. The
 * display functions first decode their input by the rule that fits its source, then escape the
 * control characters in the result. A report is split around its file name, because the name and
 * the text beside it are decoded differently, and the pieces are joined again at the end.
 */
#include "terminal_text.h"

#include <cstdint>
#include <cstdio>

#include "text_encoding.h"

namespace zda::dump {

namespace {

std::string EscapeControl(unsigned codePoint) {
  char text[16];
  if (codePoint < 0x80) {
    std::snprintf(text, sizeof text, "\\x%02X", codePoint);
  } else {
    std::snprintf(text, sizeof text, "\\u%04X", codePoint);
  }
  return text;
}

}  // namespace

std::string TerminalSafe(std::string_view utf8, bool keepLineFeeds) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size(); ++at) {
    const auto byte = static_cast<std::uint8_t>(utf8[at]);
    if (byte == '\n' && keepLineFeeds) {
      out += '\n';
    } else if (byte < 0x20 || byte == 0x7F) {
      out += EscapeControl(byte);
    } else if (byte == 0xC2 && at + 1 < utf8.size() &&
               static_cast<std::uint8_t>(utf8[at + 1]) >= 0x80 &&
               static_cast<std::uint8_t>(utf8[at + 1]) <= 0x9F) {
      // U+0080 to U+009F: CSI (U+009B) alone can start an escape sequence on some terminals.
      out += EscapeControl(static_cast<std::uint8_t>(utf8[at + 1]));
      ++at;
    } else {
      // Bytes of longer sequences pass unchanged. The 9B in E3 81 9B is no control, as it does not
      // follow C2.
      out += static_cast<char>(byte);
    }
  }
  return out;
}

namespace {

// Report text for the terminal: its CR LF line ends as LF, other controls escaped.
std::string ReportLines(std::string_view cp932) {
  const std::string text = Cp932ToUtf8Lossy(cp932);
  std::string lines;
  for (std::size_t at = 0; at < text.size(); ++at) {
    // A CR goes only when an LF follows; a lone one stays and is escaped as \x0D.
    if (text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') continue;
    lines += text[at];
  }
  return TerminalSafe(lines, true);
}

}  // namespace

std::string DisplayArgument(std::string_view argument) {
  return TerminalSafe(ValidUtf8(argument));
}

std::string DisplayFilesystemPath(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  return DisplayArgument(std::string(utf8.begin(), utf8.end()));
}

std::string DisplayPluginPath(std::string_view path) {
  return TerminalSafe(PathToUtf8(path));
}

std::string DisplayCp932(std::string_view bytes) {
  return TerminalSafe(Cp932ToUtf8Lossy(bytes));
}

std::string DisplayReport(std::string_view report, std::string_view fileName) {
  const ReportParts parts = SplitReportFileName(report, fileName);
  // The name is escaped without keepLineFeeds, so a line feed inside it shows as \x0A and starts
  // no new line.
  return ReportLines(parts.before) + DisplayPluginPath(parts.name) + ReportLines(parts.after);
}

}  // namespace zda::dump
