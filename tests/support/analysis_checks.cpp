#include "support/analysis_checks.h"
#include "platform/fault_seam.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "analysis/analyzer_context.h"
#include "format/record_format.h"
#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "plugin/exports.h"
#include "plugin/messages.h"

namespace zda::test {
namespace {

// Stored in the host's handles before the call, to tell "left alone" from "written".
HLOCAL const UNTOUCHED = reinterpret_cast<HLOCAL>(std::uintptr_t{0x5A5A});

// A message buffer larger than the contract asks, so that a write past the text shows.
constexpr std::size_t PROBED_BUFFER_SIZE = 2 * MESSAGE_BUFFER_SIZE;
constexpr char UNWRITTEN = '\xCD';

constexpr std::uint8_t NAME_RECORD = 0x5;
constexpr std::uint8_t LEVEL_MARK_RECORD = 0xE;
constexpr int LEVEL_NOT_WRITTEN = 15;

std::string Hex(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 4; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

// The fixed payload length of a record type, or -1 when the payload may have any length; -2
// for a type the plug-in never writes.
int FixedLength(std::uint8_t type) {
  switch (type) {
    case 0x0F:  // offset
    case 0x1F:  // size
      return 4;
    case 0xBF:  // 64-bit offset
      return 8;
    case 0x2F:  // values of kinds 0 to 5
    case 0x3F:
    case 0x4F:
    case 0x8F:
    case 0x9F:
    case 0xAF:
    case 0x6F:  // description and detail texts
    case 0x7F:
      return -1;
    default:
      break;
  }
  if (type >> 4 == NAME_RECORD) return -1;
  if (type >> 4 == LEVEL_MARK_RECORD) return 0;
  return -2;
}

// One record's own promises: a type the plug-in writes, its fixed length, and a name level
// other than 0 (after the file name) and 15.
void CheckRecord(std::size_t index, std::uint8_t type, std::size_t length,
                 std::vector<std::string>& violations) {
  const auto where = [&] {
    return "record " + std::to_string(index) + " (type " + Hex(type) + ")";
  };
  const int fixed = FixedLength(type);
  if (fixed == -2) {
    violations.push_back(where() + " has a type the plug-in never writes");
  } else if (fixed >= 0 && length != static_cast<std::size_t>(fixed)) {
    violations.push_back(where() + " holds " + std::to_string(length) + " bytes instead of " +
                         std::to_string(fixed));
  }
  if (type >> 4 == NAME_RECORD) {
    const int level = type & 0x0F;
    if (index > 0 && level == 0) violations.push_back(where() + " is a second name at level 0");
    if (level == LEVEL_NOT_WRITTEN) violations.push_back(where() + " is a name at level 15");
  }
}

std::uint64_t LittleEndianNumber(const std::uint8_t* bytes, std::size_t length) {
  std::uint64_t value = 0;
  for (std::size_t i = length; i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

// An item as the block is walked: what the checks need of it, pointing into the block.
struct WalkedItem {
  std::size_t index = 0;
  const std::uint8_t* name = nullptr;
  std::size_t nameLength = 0;
  bool levelMark = false;
  bool hasOffset = false;
  bool hasSize = false;
  bool hasValue = false;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

void CheckItem(const WalkedItem& item, std::uint64_t fileSize,
               std::vector<std::string>& violations) {
  if (item.index == 0 || item.levelMark) return;
  const auto where = [&] {
    return "item " + std::to_string(item.index) + " \"" +
           std::string(reinterpret_cast<const char*>(item.name), item.nameLength) + "\"";
  };
  if (item.hasOffset != item.hasSize) {
    violations.push_back(where() + " has an offset or a size without the other");
    return;
  }
  if (!item.hasOffset) {
    if (item.hasValue) violations.push_back(where() + " has a value but no offset");
    return;
  }
  if (item.offset > fileSize || item.size > fileSize - item.offset) {
    violations.push_back(where() + " at " + std::to_string(item.offset) + " of " +
                         std::to_string(item.size) + " bytes ends past the file's " +
                         std::to_string(fileSize) + " bytes");
  }
}

// Every promise of the block in one walk, allocating only for a violation: the fuzz targets
// check each input's block, and building records and items for that would cost more than the
// analysis.
void WalkBlock(std::span<const std::uint8_t> block, std::uint64_t fileSize,
               std::vector<std::string>& violations) {
  if (block.size() < 2 || block[1] != (NAME_RECORD << 4)) {
    violations.push_back("the block does not start with a name record at level 0");
  }
  WalkedItem item;
  bool haveItem = false;
  bool grouped = true;
  std::size_t itemCount = 0;
  std::size_t at = 0;
  for (std::size_t index = 0; at < block.size(); ++index) {
    if (block.size() - at < 2) {
      violations.push_back("a record runs past the end of the block");
      return;
    }
    const std::size_t length = block[at];
    const std::uint8_t type = block[at + 1];
    const std::uint8_t* payload = block.data() + at + 2;
    at += 2;
    if (block.size() - at < length) {
      violations.push_back("a record runs past the end of the block");
      return;
    }
    at += length;
    CheckRecord(index, type, length, violations);
    if (!grouped) continue;
    if (record_format::IsName(type) || record_format::IsLevelMark(type)) {
      if (haveItem) CheckItem(item, fileSize, violations);
      item = WalkedItem{};
      item.index = itemCount++;
      item.levelMark = record_format::IsLevelMark(type);
      item.name = payload;
      item.nameLength = item.levelMark ? 0 : length;
      haveItem = true;
      continue;
    }
    if (!haveItem || item.levelMark) {
      grouped = false;
      continue;
    }
    switch (type) {
      case record_format::OFFSET:
      case record_format::OFFSET64:
        item.hasOffset = true;
        item.offset = LittleEndianNumber(payload, length);
        break;
      case record_format::SIZE:
        item.hasSize = true;
        item.size = static_cast<std::uint32_t>(LittleEndianNumber(payload, length));
        break;
      case record_format::DESCRIPTION:
      case record_format::DETAIL:
        break;
      default:
        if (!record_format::ValueKindOf(type)) grouped = false;
        item.hasValue = true;
    }
  }
  if (!grouped) {
    violations.push_back("the records do not group into items");
    return;
  }
  if (haveItem) CheckItem(item, fileSize, violations);
}

void CheckFirstName(std::span<const std::uint8_t> block, const std::string& fileName,
                    std::vector<std::string>& violations) {
  if (fileName.size() > 255 || block.size() < 2 || !record_format::IsName(block[1])) return;
  const std::size_t length = std::min<std::size_t>(block[0], block.size() - 2);
  const std::string first(reinterpret_cast<const char*>(block.data() + 2), length);
  if (first != fileName)
    violations.push_back("the first item names \"" + first + "\", not the file");
}

// The last error as the host reads it, in both languages; the selected language is kept. The
// texts of a table's code depend on nothing else, and the fuzz targets meet the same few codes
// millions of times: a code whose texts passed is not read again.
void CheckFailureMessage(std::vector<std::string>& violations) {
  constexpr std::size_t TABLES = 3;
  constexpr std::int32_t CODES = 64;
  static bool passed[TABLES][CODES] = {};
  const LastError error = CurrentLastError();
  const auto table = static_cast<std::size_t>(error.table);
  const bool remembered = table < TABLES && error.code >= 0 && error.code < CODES;
  if (remembered && passed[table][error.code]) return;
  const std::size_t violationsBefore = violations.size();
  const std::uint32_t selected = CurrentLanguage();
  for (const std::uint32_t language : {LANGUAGE_JAPANESE, LANGUAGE_ENGLISH}) {
    (void)SelectLanguage(language);  // only the language chosen matters here
    char buffer[PROBED_BUFFER_SIZE];
    std::memset(buffer, UNWRITTEN, sizeof buffer);
    ZDA_GetLastErrMsg(buffer);
    const char* end = static_cast<const char*>(std::memchr(buffer, '\0', MESSAGE_BUFFER_SIZE));
    const std::string label = language == LANGUAGE_ENGLISH ? "English" : "Japanese";
    if (end == nullptr) {
      violations.push_back("the " + label + " message has no NUL within its buffer");
      continue;
    }
    for (const char* after = end + 1; after < buffer + sizeof buffer; ++after) {
      if (*after != UNWRITTEN) {
        violations.push_back("the " + label + " message wrote past its NUL");
        break;
      }
    }
    const std::string text(buffer, static_cast<std::size_t>(end - buffer));
    if (!IsFailureMessage(text)) {
      violations.push_back("the " + label + " message \"" + text + "\" is no failure text");
    }
  }
  (void)SelectLanguage(selected);  // only the language chosen matters here
  if (remembered && violations.size() == violationsBefore) passed[table][error.code] = true;
}

// A report is made when the analyser left a valid summary, unless a fault prevented it.
void CheckReport(HLOCAL report, const CheckOptions& options, std::vector<std::string>& violations) {
  if (report == UNTOUCHED) {
    violations.push_back("the report handle was not cleared");
    return;
  }
  const bool expected = analyzerContext.summary.summaryValid != 0;
  if (report == nullptr) {
    if (expected && !options.faultsInjected) violations.push_back("no report on success");
    return;
  }
  if (!expected) violations.push_back("a report without a valid summary");
  const SIZE_T size = LocalSize(report);
  const auto* text = static_cast<const char*>(LocalLock(report));
  if (size == 0 || text == nullptr || text[size - 1] != '\0' ||
      std::memchr(text, '\0', size) != text + size - 1) {
    violations.push_back("the report is not one zero-terminated text filling its block");
  }
  LocalUnlock(report);
  LocalFree(report);
}

}  // namespace

bool IsFailureMessage(const std::string& text) {
  // Every code each table can be given, the unlisted ones included; code 0 is success.
  for (std::int32_t code = -1; code <= 20; ++code) {
    if (code != PLUGIN_OK && text == PluginMessageText(code)) return true;
  }
  for (std::int32_t code = 1; code <= 11; ++code) {
    if (text == StreamMessageText(code)) return true;
  }
  return false;
}

void CheckBlock(const Bytes& block, std::uint64_t fileSize, std::vector<std::string>& violations) {
  WalkBlock(block, fileSize, violations);
}

CheckedRun RunCheckedAnalysis(const std::string& path, std::uint64_t fileSize,
                              const CheckOptions& options) {
  CheckedRun run;
  std::vector<std::string>& violations = run.violations;
  const long long handlesBefore = platform::seam::Counters().openHandles;
  const long long liveBefore = platform::seam::Counters().liveAllocations;

  HLOCAL data = UNTOUCHED;
  HLOCAL report = UNTOUCHED;
  run.size = ZDA_GetHeadAnalyzedData(path.c_str(), &data, nullptr, 0, 0, &report);
  run.error = CurrentLastError();
  run.succeeded = run.size != 0;

  if (platform::seam::Counters().openHandles != handlesBefore) {
    violations.push_back("a file handle stayed open");
  }
  if (analyzerContext.stream != nullptr) violations.push_back("the stream was left allocated");

  if (!run.succeeded) {
    if (data != UNTOUCHED && data != nullptr) {
      violations.push_back("the data handle was written on failure");
      LocalFree(data);
    }
    if (report != nullptr) violations.push_back("the report handle is not null on failure");
    CheckFailureMessage(violations);
  } else if (data == UNTOUCHED || data == nullptr) {
    violations.push_back("no data block on success");
  } else {
    const std::span<const std::uint8_t> block(static_cast<const std::uint8_t*>(LocalLock(data)),
                                              LocalSize(data));
    if (block.size() != run.size) {
      violations.push_back("the block holds " + std::to_string(block.size()) +
                           " bytes, the export answered " + std::to_string(run.size));
    }
    WalkBlock(block, fileSize, violations);
    CheckFirstName(block, path.substr(path.find_last_of('/') + 1), violations);
    if (options.keepBlock) run.block.assign(block.begin(), block.end());
    LocalUnlock(data);
    LocalFree(data);
    if (!options.faultsInjected &&
        (run.error.table != MessageTable::STREAM || run.error.code != 0)) {
      violations.push_back("the last error after success is not the stream's \"No error!\"");
    }
    CheckReport(report, options, violations);
  }

  if (platform::seam::Counters().liveAllocations != liveBefore) {
    violations.push_back(std::to_string(platform::seam::Counters().liveAllocations - liveBefore) +
                         " allocation(s) kept after the analysis");
  }
  return run;
}

std::string JoinViolations(const std::vector<std::string>& violations) {
  std::string joined;
  for (const std::string& violation : violations) {
    if (!joined.empty()) joined += "; ";
    joined += violation;
  }
  return joined;
}

}  // namespace zda::test
