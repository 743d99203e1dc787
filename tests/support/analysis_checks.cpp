#include "support/analysis_checks.h"
#include "platform/fault_seam.h"

#include <algorithm>
#include <cstring>
#include <span>

#include "analysis/analyzer_context.h"
#include "format/record_reader.h"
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

// The plug-in writes names at levels 0 to 14 only; the record format has room for 15.
constexpr int LEVEL_NOT_WRITTEN = 15;

std::string Hex(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 4; shift >= 0; shift -= 4) text += digits[(value >> shift) & 0xF];
  return text;
}

// An item as the block is read: what the checks need of it, pointing into the block.
struct ReadItem {
  std::size_t index = 0;  // the file name is item 0
  std::span<const std::uint8_t> name;
  bool placed = false;  // it has an offset and a size
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
};

std::string ItemWhere(std::size_t index, std::span<const std::uint8_t> name) {
  return "item " + std::to_string(index) + " \"" + std::string(name.begin(), name.end()) + "\"";
}

// The bytes of the file an item describes must lie inside the file.
void CheckItem(const ReadItem& item, std::uint64_t fileSize, std::vector<std::string>& violations) {
  if (item.index == 0 || !item.placed) return;
  if (item.offset > fileSize || item.size > fileSize - item.offset) {
    violations.push_back(ItemWhere(item.index, item.name) + " at " + std::to_string(item.offset) +
                         " of " + std::to_string(item.size) + " bytes ends past the file's " +
                         std::to_string(fileSize) + " bytes");
  }
}

// Which part of an item an out-of-place record was, and what its place is.
std::string OutOfPlace(std::uint8_t type) {
  switch (record_format::KindOf(type)) {
    case record_format::RecordKind::OFFSET:
    case record_format::RecordKind::OFFSET64:
      return "has a second offset, or one after its size, value or texts";
    case record_format::RecordKind::SIZE:
      return "has a size without an offset before it (an offset or a size without the other), "
             "or a second size, or one after its value or texts";
    default:
      return "has a value but no offset and size before it, or a second value, or one after its "
             "texts";
  }
}

// The broken promise at which the reading of the block stopped. records and items count those
// read before it.
std::string Violation(const record_format::ReadOutcome& outcome, std::size_t records,
                      std::size_t items) {
  using record_format::Problem;
  const std::string record =
      "record " + std::to_string(records) + " (type " + Hex(outcome.type) + ")";
  switch (outcome.problem) {
    case Problem::EMPTY_BLOCK:
    case Problem::NO_FILE_NAME:
      return "the block does not start with a name record at level 0";
    case Problem::CUT_TAG:
    case Problem::CUT_PAYLOAD:
      return "a record runs past the end of the block";
    case Problem::UNKNOWN_TYPE:
      return record + " has a type the plug-in never writes";
    case Problem::WRONG_LENGTH:
      return record + " holds " + std::to_string(outcome.length) + " bytes instead of " +
             std::to_string(outcome.limit);
    case Problem::EXTRA_FILE_NAME:
      return record + " is a second name at level 0";
    case Problem::NO_ITEM:
      return record + " follows a level mark: the records do not group into items";
    case Problem::OUT_OF_PLACE:
      return ItemWhere(items - 1, outcome.item) + " " + OutOfPlace(outcome.type);
    case Problem::OFFSET_WITHOUT_SIZE:
      return ItemWhere(items - 1, outcome.item) + " has an offset or a size without the other";
    case Problem::NONE:
      break;
  }
  return {};
}

// Every promise of the block in one reading, allocating only for a violation: the fuzz targets
// check each input's block, and building records and items for that would cost more than the
// analysis.
void CheckRecords(std::span<const std::uint8_t> block, std::uint64_t fileSize,
                  std::vector<std::string>& violations) {
  using record_format::RecordKind;
  ReadItem item;
  std::size_t records = 0;
  std::size_t items = 0;
  const record_format::ReadOutcome outcome = record_format::ReadRecords(
      block, record_format::BlockPart::WHOLE, [&](const record_format::Record& record) {
        switch (record.kind) {
          case RecordKind::NAME:
            if (record_format::LevelOf(record.type) == LEVEL_NOT_WRITTEN) {
              violations.push_back("record " + std::to_string(records) + " (type " +
                                   Hex(record.type) + ") is a name at level 15");
            }
            [[fallthrough]];
          case RecordKind::LEVEL_MARK:
            CheckItem(item, fileSize, violations);
            item = ReadItem{items++, record.payload};
            break;
          case RecordKind::OFFSET:
          case RecordKind::OFFSET64:
            item.offset = record_format::LittleEndian(record.payload);
            break;
          case RecordKind::SIZE:
            item.size = record_format::LittleEndian(record.payload);
            item.placed = true;  // the reader takes a size only after an offset
            break;
          default:
            break;
        }
        ++records;
      });
  CheckItem(item, fileSize, violations);
  if (!outcome.ok()) violations.push_back(Violation(outcome, records, items));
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
  CheckRecords(block, fileSize, violations);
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
    CheckRecords(block, fileSize, violations);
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
