#include "parity/analysis_outcome.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace zda::parity {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Handles the plug-in must either replace or leave alone; never freed.
const HLOCAL UNTOUCHED_DATA = reinterpret_cast<HLOCAL>(static_cast<std::uintptr_t>(0x5A5A0));
const HLOCAL UNTOUCHED_REPORT = reinterpret_cast<HLOCAL>(static_cast<std::uintptr_t>(0xA5A50));

namespace api = plugin_interface;

// Memory-mode buffer of the probe: the file's first four bytes at 0, its size and its extension
// text at the interface's offsets, room to spare after them.
constexpr std::size_t PROBE_BUFFER_SIZE = 2304;
static_assert(PROBE_BUFFER_SIZE > api::PROBE_EXTENSION_OFFSET);

// Roomier than the interface asks, so that a write past the message's NUL shows.
constexpr std::size_t MESSAGE_BUFFER_SIZE = 128;
static_assert(MESSAGE_BUFFER_SIZE > api::MESSAGE_BUFFER_SIZE);
constexpr std::size_t HEX_BYTES_PER_LINE = 32;

// What the memory-mode probe is given of a file: its first bytes and its size. The file is not
// read whole, as the largest files are 4 GiB.
struct FileHead {
  Bytes bytes;  // the first PROBE_HEAD_BYTES, fewer in a shorter file
  std::uint64_t size = 0;
};

constexpr std::size_t PROBE_HEAD_BYTES = 4;

FileHead ReadFileHead(const std::string& path) {
  FileHead head;
  std::ifstream in(path, std::ios::binary);
  char bytes[PROBE_HEAD_BYTES] = {};
  in.read(bytes, sizeof bytes);
  head.bytes.assign(bytes, bytes + in.gcount());
  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  head.size = end < 0 ? 0 : static_cast<std::uint64_t>(end);
  return head;
}

void AppendLine(std::string& out, const std::string& key, const std::string& value) {
  out += key;
  out += ' ';
  out += value;
  out += '\n';
}

// The byte count, then the bytes in hexadecimal, 32 to an indented line.
void AppendHex(std::string& out, const std::string& key, const std::uint8_t* bytes,
               std::size_t count) {
  AppendLine(out, key, std::to_string(count) + " bytes");
  for (std::size_t start = 0; start < count; start += HEX_BYTES_PER_LINE) {
    out += ' ';
    for (std::size_t i = start; i < count && i < start + HEX_BYTES_PER_LINE; ++i) {
      char digits[4];
      std::snprintf(digits, sizeof digits, " %02x", bytes[i]);
      out += digits;
    }
    out += '\n';
  }
}

std::string ExtensionOfName(const std::string& caseName) {
  const std::size_t separator = caseName.find_last_of("/\\");
  const std::string name =
      separator == std::string::npos ? caseName : caseName.substr(separator + 1);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

DWORD ProbeMemory(const AnalysisCalls& calls, const FileHead& file, const std::string& extension) {
  std::vector<char> buffer(PROBE_BUFFER_SIZE, 0);
  // An empty file has no bytes to copy, and maybe no buffer to copy them from.
  if (!file.bytes.empty()) std::memcpy(buffer.data(), file.bytes.data(), file.bytes.size());
  const auto size = static_cast<std::uint32_t>(file.size);
  for (std::size_t i = 0; i < 4; ++i) {
    buffer[api::PROBE_SIZE_OFFSET + i] = static_cast<char>(size >> (8 * i));  // little-endian
  }
  std::memcpy(buffer.data() + api::PROBE_EXTENSION_OFFSET, extension.c_str(), extension.size() + 1);
  return calls.isSupported(buffer.data(), 0, static_cast<std::int32_t>(buffer.size()));
}

std::string HandleState(HLOCAL handle, HLOCAL untouched) {
  if (handle == untouched) return "untouched";
  return handle == nullptr ? "null" : "block";
}

// The block's bytes and whether LocalFree took it back (it answers null on success).
void AppendBlock(std::string& out, const std::string& key, HLOCAL block) {
  const SIZE_T size = LocalSize(block);
  const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(block));
  AppendHex(out, key, bytes, bytes == nullptr ? 0 : size);
  LocalUnlock(block);
  AppendLine(out, key + ".freed", LocalFree(block) == nullptr ? "yes" : "no");
}

// The message and whether anything past its NUL was written.
void AppendMessage(std::string& out, const AnalysisCalls& calls, const std::string& key) {
  char buffer[MESSAGE_BUFFER_SIZE];
  std::memset(buffer, 0xFF, sizeof buffer);
  calls.getLastErrMsg(buffer);
  std::size_t length = 0;
  while (length < sizeof buffer && buffer[length] != '\0') ++length;
  AppendHex(out, key, reinterpret_cast<const std::uint8_t*>(buffer), length);
  bool tailUntouched = true;
  for (std::size_t i = length + 1; i < sizeof buffer; ++i) {
    tailUntouched = tailUntouched && static_cast<std::uint8_t>(buffer[i]) == 0xFF;
  }
  AppendLine(out, key + ".tail", tailUntouched ? "untouched" : "written");
}

}  // namespace

std::string DescribeAnalysis(const AnalysisCalls& calls, const std::string& path,
                             const std::string& caseName) {
  std::string out;
  const FileHead file = ReadFileHead(path);
  AppendLine(out, "file.size", std::to_string(file.size));
  AppendLine(out, "probe.file", std::to_string(calls.isSupported(path.c_str(), 1, 0)));
  AppendLine(out, "probe.memory",
             std::to_string(ProbeMemory(calls, file, ExtensionOfName(caseName))));

  HLOCAL data = UNTOUCHED_DATA;
  HLOCAL report = UNTOUCHED_REPORT;
  const DWORD result = calls.getHeadAnalyzedData(path.c_str(), &data, nullptr, 0, 0, &report);
  AppendLine(out, "result", std::to_string(result));
  AppendLine(out, "data.handle", HandleState(data, UNTOUCHED_DATA));
  AppendLine(out, "report.handle", HandleState(report, UNTOUCHED_REPORT));
  if (data != UNTOUCHED_DATA && data != nullptr) AppendBlock(out, "data", data);
  if (report != UNTOUCHED_REPORT && report != nullptr) AppendBlock(out, "report", report);

  calls.setLanguage(api::LANGUAGE_ENGLISH);
  AppendMessage(out, calls, "message.en");
  calls.setLanguage(api::LANGUAGE_JAPANESE);
  AppendMessage(out, calls, "message.ja");
  return out;
}

std::string DescribeCaseList(const AnalysisCalls& calls, const std::string& caseList,
                             const std::string& root, char separator) {
  std::string out;
  std::size_t start = 0;
  while (start < caseList.size()) {
    std::size_t end = caseList.find('\n', start);
    if (end == std::string::npos) end = caseList.size();
    const std::string name = caseList.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    std::string path = name;
    for (char& byte : path) {
      if (byte == '/') byte = separator;
    }
    path = root + separator + path;
    out += "== " + name + "\n";
    out += DescribeAnalysis(calls, path, name);
  }
  return out;
}

}  // namespace zda::parity
