#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/plugin_interface.h"
#include "format/record_format.h"
#include "host/host_modes.h"
#include "host/plugin_library.h"
#include "plugin/plugin_info.h"

namespace zda::wine {
namespace {

// The language ids, the probe's answers and its buffer's offsets are spelled as numbers in the
// checks below: they are what a Windows host passes and expects, and the checks guard the
// interface's values (format/plugin_interface.h) against them.
namespace api = plugin_interface;

// Texts of the information block and of the messages, as their bytes. Japanese texts are
// code page 932.
constexpr char JAPANESE_PLUGIN_NO_ERROR[] =  // [ZDA_PLUGIN] 正常終了しています
    "[ZDA_PLUGIN] \x90\xB3\x8F\xED\x8F\x49\x97\xB9\x82\xB5\x82\xC4\x82\xA2\x82\xDC\x82\xB7";
constexpr char JAPANESE_WRONG_ARGUMENT[] =  // [ZDA_PLUGIN] 不正な引数が渡されました
    "[ZDA_PLUGIN] \x95\x73\x90\xB3\x82\xC8\x88\xF8\x90\x94\x82\xAA\x93\x6E\x82\xB3\x82\xEA\x82\xDC"
    "\x82\xB5\x82\xBD";
constexpr char WRONG_FORMAT[] = "[ZDA_PLUGIN] Wrong file format or unsupported format!";

constexpr std::uint8_t SUN_BIG_ENDIAN[] = {0x59, 0xA6, 0x6A, 0x95};
constexpr std::uint8_t SUN_LITTLE_ENDIAN[] = {0x95, 0x6A, 0xA6, 0x59};
constexpr std::uint8_t NO_SIGNATURE[] = {0x00, 0x00, 0x02, 0x00};

// The file every path form names, and its name.
constexpr char REFERENCE_FILE[] = "ras\\paletted_big.ras";
constexpr char REFERENCE_NAME[] = "paletted_big.ras";
// The tag word of the file-name record: its length in the low byte, name type at level 0.
constexpr std::uint8_t FILE_NAME_RECORD_TYPE = record_format::WithLevel(record_format::NAME, 0);

// The host's information record, larger than the block's layout, so that a write past the
// file patterns' NUL shows.
constexpr std::size_t INFO_RECORD_SIZE = 512;
static_assert(INFO_RECORD_SIZE > api::INFO_SIZE);

std::string LastMessage(const PluginExports& exports) {
  char buffer[128] = {};
  exports.getLastErrMsg(buffer);
  return buffer;
}

std::string ReplaceAll(std::string text, char from, char to) {
  for (char& byte : text) {
    if (byte == from) byte = to;
  }
  return text;
}

// One analysis with a report, its blocks taken back the way a host does.
struct HostAnalysis {
  DWORD result = 0;
  std::string data;
  std::string report;
  bool blocksMovable = true;   // LocalLock gives an address other than the handle
  bool blocksUnlocked = true;  // the plug-in left no lock on them
  bool blocksFreed = true;     // LocalFree answered null
};

std::string TakeBlock(HLOCAL block, HostAnalysis& analysis) {
  if (block == nullptr) return {};
  analysis.blocksUnlocked = analysis.blocksUnlocked && (LocalFlags(block) & LMEM_LOCKCOUNT) == 0;
  const SIZE_T size = LocalSize(block);
  const auto* bytes = static_cast<const char*>(LocalLock(block));
  analysis.blocksMovable = analysis.blocksMovable && bytes != nullptr && bytes != block;
  std::string copy = bytes == nullptr ? std::string() : std::string(bytes, size);
  LocalUnlock(block);
  analysis.blocksFreed = analysis.blocksFreed && LocalFree(block) == nullptr;
  return copy;
}

HostAnalysis Analyze(const PluginExports& exports, const std::string& path) {
  HostAnalysis analysis;
  HLOCAL data = nullptr;
  HLOCAL report = nullptr;
  analysis.result = exports.getHeadAnalyzedData(path.c_str(), &data, nullptr, 0, 0, &report);
  analysis.data = TakeBlock(data, analysis);
  analysis.report = TakeBlock(report, analysis);
  return analysis;
}

std::string FileNameRecord(const std::string& name) {
  return std::string(1, static_cast<char>(name.size())) + static_cast<char>(FILE_NAME_RECORD_TYPE) +
         name;
}

void CheckFirstMessage(HostChecks& checks, const PluginExports& exports) {
  // Before anything else the plug-in table answers with its code 0, in Japanese.
  HOST_CHECK(checks, LastMessage(exports) == JAPANESE_PLUGIN_NO_ERROR, "fresh library");
}

void CheckPluginInfo(HostChecks& checks, const PluginExports& exports) {
  std::vector<std::uint8_t> block(INFO_RECORD_SIZE, 0xFF);
  exports.getPluginInfo(reinterpret_cast<api::PluginInfo*>(block.data()));
  std::vector<std::uint8_t> expected(INFO_RECORD_SIZE, 0xFF);
  const auto put = [&](std::size_t offset, const char* text) {
    std::memcpy(expected.data() + offset, text, std::strlen(text) + 1);
  };
  put(api::INFO_ID_OFFSET, "ZDA00001");
  put(api::INFO_KEY_OFFSET, PLUGIN_KEY);
  put(api::INFO_VERSION_OFFSET, VERSION_TEXT);
  put(api::INFO_FILTER_OFFSET, "Image file(*.tga;*.ras)");
  put(api::INFO_PATTERNS_OFFSET, "*.tga;*.ras");
  for (std::size_t i = 0; i < block.size(); ++i) {
    HOST_CHECK(checks, block[i] == expected[i], "information block byte " + std::to_string(i));
  }
  HOST_CHECK(checks, std::strlen(PLUGIN_KEY) == 16, "plug-in key length");
}

void CheckLanguages(HostChecks& checks, const PluginExports& exports) {
  struct Row {
    DWORD language;
    BOOL answer;
    const char* message;  // of the plug-in's code 0
  };
  const Row rows[] = {
      {1, 1, "[ZDA_PLUGIN] No error!"},
      {2, 0, JAPANESE_PLUGIN_NO_ERROR},  // refused, and Japanese again
      {1, 1, "[ZDA_PLUGIN] No error!"},
      {0xFFFFFFFF, 0, JAPANESE_PLUGIN_NO_ERROR},
      {0, 1, JAPANESE_PLUGIN_NO_ERROR},
  };
  for (const Row& row : rows) {
    const std::string context = "language " + std::to_string(row.language);
    HOST_CHECK(checks, exports.setLanguage(row.language) == row.answer, context);
    HOST_CHECK(checks, LastMessage(exports) == row.message, context);
  }
}

void CheckNullPath(HostChecks& checks, const PluginExports& exports) {
  HLOCAL untouched = reinterpret_cast<HLOCAL>(static_cast<std::uintptr_t>(0x5A5A0));
  HLOCAL data = untouched;
  HLOCAL report = untouched;
  HOST_CHECK(checks, exports.getHeadAnalyzedData(nullptr, &data, nullptr, 0, 0, &report) == 0,
             "null path");
  HOST_CHECK(checks, data == untouched, "null path leaves the data handle");
  HOST_CHECK(checks, report == nullptr, "null path clears the report handle");
  HOST_CHECK(checks, LastMessage(exports) == JAPANESE_WRONG_ARGUMENT, "null path, Japanese");
  exports.setLanguage(api::LANGUAGE_ENGLISH);
  HOST_CHECK(checks, LastMessage(exports) == "[ZDA_PLUGIN] Wrong argument!", "null path, English");
  exports.setLanguage(api::LANGUAGE_JAPANESE);
}

void CheckMemoryProbe(HostChecks& checks, const PluginExports& exports) {
  struct Row {
    const char* label;
    const std::uint8_t* head;
    std::uint32_t sizeWord;
    const char* extension;
    std::int32_t bufferSize;
    DWORD answer;
  };
  const Row rows[] = {
      {"big-endian signature", SUN_BIG_ENDIAN, 928, ".ras", 2100, 1},
      {"little-endian signature, any text", SUN_LITTLE_ENDIAN, 928, ".tga", 2100, 1},
      {".tga", NO_SIGNATURE, 30, ".tga", 2100, 2},
      {".TGA is compared unchanged", NO_SIGNATURE, 30, ".TGA", 2100, 0},
      {"declared size 1109", NO_SIGNATURE, 30, ".tga", 1109, 0},
      // A buffer declared to end before the size word is not read past its end.
      {"declared size 1110", NO_SIGNATURE, 30, ".tga", 1110, 0},
      {"size word 0", SUN_BIG_ENDIAN, 0, ".ras", 2100, 0},
  };
  for (const Row& row : rows) {
    std::vector<char> buffer(2100, 0);
    std::memcpy(buffer.data(), row.head, 4);
    for (std::size_t i = 0; i < 4; ++i) {
      buffer[2000 + i] = static_cast<char>(row.sizeWord >> (8 * i));
    }
    std::strcpy(buffer.data() + 2004, row.extension);
    HOST_CHECK(checks, exports.isSupported(buffer.data(), 0, row.bufferSize) == row.answer,
               row.label);
  }
}

// One file through every form of path a Windows host may hand over: only the file-name record
// follows the path, by the rule that only a backslash separates.
void CheckPathForms(HostChecks& checks, const PluginExports& exports, const std::string& root,
                    const std::string& mappedRoot) {
  const std::string absolute = root + "\\" + REFERENCE_FILE;
  const HostAnalysis reference = Analyze(exports, absolute);
  if (!HOST_CHECK(checks, reference.result > 0, absolute)) return;
  const std::string referenceRecord = FileNameRecord(REFERENCE_NAME);
  HOST_CHECK(checks, reference.data.compare(0, referenceRecord.size(), referenceRecord) == 0,
             "reference file-name record");

  std::string lowerDrive = absolute;
  lowerDrive[0] = static_cast<char>(lowerDrive[0] - 'A' + 'a');
  const std::string forward = ReplaceAll(absolute, '\\', '/');
  struct Row {
    const char* label;
    std::string currentDirectory;  // empty: left as it is
    std::string path;
    std::string name;  // expected in the file-name record and the report
  };
  const Row rows[] = {
      {"lower-case drive letter", "", lowerDrive, REFERENCE_NAME},
      {"mapped drive", "", mappedRoot + "\\" + REFERENCE_FILE, REFERENCE_NAME},
      {"extended-length prefix", "", "\\\\?\\" + absolute, REFERENCE_NAME},
      {"dot folders", "", root + "\\tga\\..\\.\\ras\\paletted_big.ras", REFERENCE_NAME},
      {"relative to the current directory", root, REFERENCE_FILE, REFERENCE_NAME},
      {"bare file name", root + "\\ras", REFERENCE_NAME, REFERENCE_NAME},
      {"parent folder", root + "\\tga", std::string("..\\") + REFERENCE_FILE, REFERENCE_NAME},
      {"forward slashes do not separate", "", forward, forward},
      {"mixed separators", "", root + "\\ras/paletted_big.ras", "ras/paletted_big.ras"},
  };
  char savedDirectory[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, savedDirectory);
  for (const Row& row : rows) {
    if (!row.currentDirectory.empty()) {
      HOST_CHECK(checks, SetCurrentDirectoryA(row.currentDirectory.c_str()), row.label);
    }
    const HostAnalysis analysis = Analyze(exports, row.path);
    SetCurrentDirectoryA(savedDirectory);
    const std::string record = FileNameRecord(row.name);
    HOST_CHECK(checks, analysis.result == analysis.data.size(), row.label);
    HOST_CHECK(checks, analysis.data.compare(0, record.size(), record) == 0, row.label);
    HOST_CHECK(checks,
               analysis.data.substr(record.size()) == reference.data.substr(referenceRecord.size()),
               row.label);
    std::string report = reference.report;
    report.replace(report.find(REFERENCE_NAME), std::strlen(REFERENCE_NAME), row.name);
    HOST_CHECK(checks, analysis.report == report, row.label);
    HOST_CHECK(checks, analysis.blocksMovable && analysis.blocksUnlocked && analysis.blocksFreed,
               row.label);
  }

  // The extension is taken from the file-name part, so a directory's '.' counts only when the
  // path's separators are not backslashes.
  struct FormatRow {
    const char* label;
    std::string path;
    bool analysed;
  };
  const FormatRow formats[] = {
      {"TGA by forward slashes", ReplaceAll(root + "\\tga\\small.tga", '\\', '/'), true},
      {"upper-case extension", root + "\\tga\\IMAGE.TGA", true},
      {"file in dir.tga", root + "\\dir.tga\\image", false},
      {"file in dir.tga by forward slashes", ReplaceAll(root + "\\dir.tga\\image", '\\', '/'),
       false},
  };
  exports.setLanguage(api::LANGUAGE_ENGLISH);
  for (const FormatRow& row : formats) {
    const HostAnalysis analysis = Analyze(exports, row.path);
    HOST_CHECK(checks, (analysis.result > 0) == row.analysed, row.label);
    HOST_CHECK(checks, (LastMessage(exports) == WRONG_FORMAT) == !row.analysed, row.label);
  }
  exports.setLanguage(api::LANGUAGE_JAPANESE);
}

// Analyses from four host threads at once, as a host with worker threads makes them: each call
// returns the block of its own file (the plug-in serialises its analyses).
struct ThreadWork {
  const PluginExports* exports;
  const std::vector<std::string>* paths;
  const std::vector<std::string>* expected;
  int first;
  int mismatches;
};

DWORD WINAPI AnalyseInTurn(LPVOID parameter) {
  auto& work = *static_cast<ThreadWork*>(parameter);
  for (int round = 0; round < 30; ++round) {
    const auto file = static_cast<std::size_t>(work.first + round) % work.paths->size();
    if (Analyze(*work.exports, (*work.paths)[file]).data != (*work.expected)[file]) {
      ++work.mismatches;
    }
  }
  return 0;
}

void CheckThreads(HostChecks& checks, const PluginExports& exports, const std::string& root) {
  std::vector<std::string> paths;
  std::vector<std::string> expected;
  for (const char* file : {"tga\\complete.tga", "ras\\paletted_big.ras", "tga\\run_length.tga",
                           "ras\\paletted_little.ras"}) {
    paths.push_back(root + "\\" + file);
    expected.push_back(Analyze(exports, paths.back()).data);
    HOST_CHECK(checks, !expected.back().empty(), file);
  }
  std::vector<ThreadWork> work(4, ThreadWork{&exports, &paths, &expected, 0, 0});
  std::vector<HANDLE> threads;
  for (std::size_t t = 0; t < work.size(); ++t) {
    work[t].first = static_cast<int>(t);
    threads.push_back(CreateThread(nullptr, 0, AnalyseInTurn, &work[t], 0, nullptr));
    HOST_CHECK(checks, threads.back() != nullptr, "thread started");
  }
  WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE);
  for (std::size_t t = 0; t < work.size(); ++t) {
    CloseHandle(threads[t]);
    HOST_CHECK(checks, work[t].mismatches == 0, "thread " + std::to_string(t));
  }
}

}  // namespace

int RunInterfaceChecks(const std::string& pluginPath, const std::string& root,
                       const std::string& mappedRoot) {
  HostChecks checks;
  PluginLibrary library(pluginPath, checks);
  if (!library.Loaded()) return checks.Finish("checks");
  const PluginExports& exports = library.Exports();
  CheckFirstMessage(checks, exports);
  CheckPluginInfo(checks, exports);
  CheckLanguages(checks, exports);
  CheckNullPath(checks, exports);
  CheckMemoryProbe(checks, exports);
  CheckPathForms(checks, exports, root, mappedRoot);
  CheckThreads(checks, exports, root);
  return checks.Finish("checks");
}

}  // namespace zda::wine
