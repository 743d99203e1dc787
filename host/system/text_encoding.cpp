#include "text_encoding.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace zda::dump {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The bytes of the code-page-932 character that starts at bytes[at]: 2 for a lead byte followed
// by another byte, else 1.
std::size_t CharacterLength(std::string_view bytes, std::size_t at) {
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  const bool leadByte = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
  return leadByte && bytes.size() - at >= 2 ? 2 : 1;
}

bool TrailByte(std::uint8_t byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The UTF-8 sequence length that a lead byte announces, or 0 for a byte that cannot lead.
std::size_t Utf8Length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool ValidUtf8At(std::string_view bytes, std::size_t at, std::size_t length) {
  if (length == 0 || bytes.size() - at < length) return false;
  const auto lead = static_cast<std::uint8_t>(bytes[at]);
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<std::uint8_t>(bytes[at + i]) & 0xC0) != 0x80) return false;
  }
  if (length < 3) return true;
  // Overlong forms, surrogates and code points past U+10FFFF.
  const auto second = static_cast<std::uint8_t>(bytes[at + 1]);
  if (lead == 0xE0 && second < 0xA0) return false;
  if (lead == 0xED && second >= 0xA0) return false;
  if (lead == 0xF0 && second < 0x90) return false;
  if (lead == 0xF4 && second >= 0x90) return false;
  return true;
}

std::string Escape(std::uint8_t byte) {
  switch (byte) {
    case 0x00:
      return "\\0";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    default:
      break;
  }
  if (byte >= 0x20 && byte < 0x7F) return std::string(1, static_cast<char>(byte));
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", byte);
  return text;
}

Cp932ConverterFn cp932Converter = &Cp932ToUtf8;

// The single-byte characters of code page 932, for a converter that lacks the code page: ASCII
// as it is, and half-width katakana (0xA1 to 0xDF, U+FF61 to U+FF9F).
bool SingleByteToUtf8(std::uint8_t byte, std::string* out) {
  if (byte < 0x80) {
    *out = std::string(1, static_cast<char>(byte));
    return true;
  }
  if (byte < 0xA1 || byte > 0xDF) return false;
  const unsigned codePoint = 0xFF61U + (byte - 0xA1U);
  *out = {static_cast<char>(0xE0U | (codePoint >> 12)),
          static_cast<char>(0x80U | ((codePoint >> 6) & 0x3FU)),
          static_cast<char>(0x80U | (codePoint & 0x3FU))};
  return true;
}

bool CharacterToUtf8(std::string_view character, std::string* out) {
  if (cp932Converter(character, out)) return true;
  return character.size() == 1 && SingleByteToUtf8(static_cast<std::uint8_t>(character[0]), out);
}

}  // namespace

Cp932ConverterFn ReplaceCp932Converter(Cp932ConverterFn converter) {
  const Cp932ConverterFn replaced = cp932Converter;
  cp932Converter = converter;
  return replaced;
}

std::string Cp932ToUtf8Lossy(std::string_view bytes) {
  // Code page 932 keeps the ASCII bytes as they are, and most texts of a block are ASCII: those
  // need no converter.
  if (std::all_of(bytes.begin(), bytes.end(),
                  [](char byte) { return static_cast<std::uint8_t>(byte) < 0x80; })) {
    return std::string(bytes);
  }
  std::string out;
  if (cp932Converter(bytes, &out)) return out;
  out.clear();
  for (std::size_t at = 0; at < bytes.size();) {
    std::size_t length = CharacterLength(bytes, at);
    std::string character;
    if (CharacterToUtf8(bytes.substr(at, length), &character)) {
      out += character;
    } else {
      // A lead byte before a byte that cannot trail: that byte starts the next character.
      if (length == 2 && !TrailByte(static_cast<std::uint8_t>(bytes[at + 1]))) length = 1;
      out += REPLACEMENT;
    }
    at += length;
  }
  return out;
}

std::string ValidUtf8(std::string_view bytes) {
  std::string out;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = Utf8Length(static_cast<std::uint8_t>(bytes[at]));
    if (ValidUtf8At(bytes, at, length)) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out += REPLACEMENT;
      ++at;
    }
  }
  return out;
}

ReportParts SplitReportFileName(std::string_view report, std::string_view fileName) {
  constexpr std::string_view NAME_LABEL = "File name       : ";
  constexpr std::string_view LINE_END = "\r\n";
  // The line after the name, for a report that does not repeat the block's name.
  constexpr std::string_view NEXT_LINE = "\r\nFile size       : ";
  const std::size_t label = report.find(NAME_LABEL);
  if (label == std::string_view::npos) return {{}, {}, report};
  const std::size_t start = label + NAME_LABEL.size();
  if (report.substr(start, fileName.size()) == fileName &&
      report.substr(start + fileName.size()).starts_with(LINE_END)) {
    return {report.substr(0, start), report.substr(start, fileName.size()),
            report.substr(start + fileName.size())};
  }
  const std::size_t end = report.find(NEXT_LINE, start);
  if (end == std::string_view::npos) return {{}, {}, report};
  return {report.substr(0, start), report.substr(start, end - start), report.substr(end)};
}

std::string ReportToUtf8(std::string_view report, std::string_view fileName) {
  const ReportParts parts = SplitReportFileName(report, fileName);
  return Cp932ToUtf8Lossy(parts.before) + PathToUtf8(parts.name) + Cp932ToUtf8Lossy(parts.after);
}

QuotedText QuoteCp932(std::string_view bytes, std::size_t maxCharacters) {
  QuotedText quoted;
  std::size_t nuls = 0;
  while (nuls < bytes.size() && bytes[bytes.size() - 1 - nuls] == '\0') ++nuls;
  if (nuls >= 4) {
    quoted.trailingNuls = nuls;
    bytes.remove_suffix(nuls);
  }
  quoted.text.push_back('"');
  // Every character is counted, those past the limit too, so that a cut text can say how many
  // characters it holds.
  for (std::size_t at = 0; at < bytes.size();) {
    const auto byte = static_cast<std::uint8_t>(bytes[at]);
    std::string character;
    std::size_t length = 1;
    if (byte < 0x80) {
      character = Escape(byte);
    } else {
      length = CharacterLength(bytes, at);
      if (!CharacterToUtf8(bytes.substr(at, length), &character)) {
        // A pair that could be a character is escaped whole, so its second byte is not taken
        // for a character of its own.
        if (length == 2 && !TrailByte(static_cast<std::uint8_t>(bytes[at + 1]))) length = 1;
        character = Escape(byte);
        if (length == 2) character += Escape(static_cast<std::uint8_t>(bytes[at + 1]));
      }
    }
    if (quoted.characters < maxCharacters) {
      quoted.text += character;
      ++quoted.shownCharacters;
    }
    ++quoted.characters;
    at += length;
  }
  quoted.cut = quoted.shownCharacters < quoted.characters;
  quoted.text += '"';
  return quoted;
}

}  // namespace zda::dump
