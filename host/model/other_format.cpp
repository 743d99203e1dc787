#include "other_format.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace zda::dump {

namespace {

// The bytes read: enough for every signature, and for text to be told from binary bytes.
constexpr std::size_t LOOKED_AT = 512;

bool StartsWith(std::span<const unsigned char> bytes, std::string_view signature) {
  return bytes.size() >= signature.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin(),
                    [](char expected, unsigned char byte) {
                      return static_cast<unsigned char>(expected) == byte;
                    });
}

std::uint32_t U32LE(std::span<const unsigned char> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

unsigned char Lower(unsigned char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

// An HTML document: "<!doctype html" or "<html" in any case, after white space and a UTF-8 byte
// order mark.
bool Html(std::span<const unsigned char> bytes) {
  if (StartsWith(bytes, "\xEF\xBB\xBF")) bytes = bytes.subspan(3);
  while (!bytes.empty() &&
         (bytes[0] == ' ' || bytes[0] == '\t' || bytes[0] == '\r' || bytes[0] == '\n')) {
    bytes = bytes.subspan(1);
  }
  for (const std::string_view start :
       {std::string_view("<!doctype html"), std::string_view("<html")}) {
    if (bytes.size() >= start.size() && std::equal(start.begin(), start.end(), bytes.begin(),
                                                   [](char expected, unsigned char byte) {
                                                     return static_cast<unsigned char>(expected) ==
                                                            Lower(byte);
                                                   })) {
      return true;
    }
  }
  return false;
}

// Text: no control character but tab, line ends and form feed. A TGA header never reads so: its
// Color Map Type is 0 or 1.
bool Text(std::span<const unsigned char> bytes) {
  return !bytes.empty() && std::all_of(bytes.begin(), bytes.end(), [](unsigned char byte) {
    return (byte >= 0x20 && byte != 0x7F) || byte == '\t' || byte == '\n' || byte == '\r' ||
           byte == '\f';
  });
}

}  // namespace

std::optional<std::string> OtherFormat(std::span<const unsigned char> bytes,
                                       std::uint64_t fileSize) {
  if (StartsWith(bytes, "\x89PNG\r\n\x1A\n")) return "a PNG image";
  if (StartsWith(bytes, "\xFF\xD8\xFF")) return "a JPEG image";
  if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return "a GIF image";
  // "BM" alone is too short a signature: the file's size must follow it.
  if (StartsWith(bytes, "BM") && bytes.size() >= 6 && U32LE(bytes, 2) == fileSize) {
    return "a BMP image";
  }
  if (StartsWith(bytes, "DDS ") && bytes.size() >= 8 && U32LE(bytes, 4) == 124) {
    return "a DDS texture";
  }
  if (Html(bytes)) return "an HTML document";
  if (Text(bytes)) return "a text file";
  return std::nullopt;
}

std::optional<std::string> OtherFormatOfFile(FileBytes& file,
                                             std::optional<std::uint64_t> fileSize) {
  std::array<std::uint8_t, LOOKED_AT> buffer{};
  const std::size_t got = file.ReadAt(0, buffer);
  if (got == 0 || !fileSize) return std::nullopt;
  return OtherFormat(std::span(buffer.data(), got), *fileSize);
}

}  // namespace zda::dump
