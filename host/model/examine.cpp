#include "examine.h"

#include <algorithm>
#include <filesystem>

#include "host/system/arguments.h"
#include "host/system/text_encoding.h"
#include "other_format.h"

namespace zda::dump {

bool FileResult::Succeeded() const {
  return analysis.success && analysis.blockProblem.empty() && !decodeError && readProblem.empty();
}

std::string FileResult::FailureMessage() const {
  if (!analysis.success) return Cp932ToUtf8Lossy(analysis.message);
  if (!analysis.blockProblem.empty()) return analysis.blockProblem;
  if (decodeError) {
    // The problem may quote an item name, which is code page 932 like every text of the block.
    return "malformed analysed-data block at byte " + std::to_string(decodeError->blockOffset) +
           ": " + Cp932ToUtf8Lossy(decodeError->message);
  }
  return readProblem;
}

namespace {

int HexDigits(std::uint64_t value) {
  int digits = 1;
  while (value >>= 4) ++digits;
  return digits;
}

std::size_t DecimalDigits(std::uint64_t value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

}  // namespace

void ItemColumns::Widen(const Item& item) {
  if (!item.levelMark && item.level == LEVEL_FIELD) ++fields;
  if (item.offset) {
    offsetDigits = std::max(offsetDigits, HexDigits(*item.offset));
    offsetDecimal = std::max(offsetDecimal, DecimalDigits(*item.offset));
  }
  if (item.size) {
    sizeDigits = std::max(sizeDigits, HexDigits(*item.size));
    sizeDecimal = std::max(sizeDecimal, DecimalDigits(*item.size));
  }
}

std::span<const std::uint8_t> ShownBlock(const FileResult& result) {
  if (result.analysis.success) return result.analysis.block;
  if (result.diagnosis) return result.diagnosis->partialBlock;
  return {};
}

void DecodeAnalysis(FileResult& result) {
  if (!result.analysis.success) {
    // The records of a failed analysis end where it stopped: only the columns are measured.
    if (!result.diagnosis) return;
    (void)WalkBlock(ShownBlock(result), [&](const Item& item, int) { result.columns.Widen(item); });
    return;
  }
  if (!result.analysis.blockProblem.empty()) return;
  const std::span<const std::uint8_t> block = result.analysis.block;
  CoverageBuilder claims;
  bool named = false;
  result.decodeError = WalkBlock(block, [&](const Item& item, int) {
    if (!named && !item.levelMark && item.level == 0) {
      result.fileName = NameInBlock(block, item);
      named = true;
    }
    claims.Add(item, NameInBlock(block, item));
    result.columns.Widen(item);
  });
  if (!result.decodeError && result.fileSize) result.coverage = claims.Compute(*result.fileSize);
}

FileResult Examine(Plugin& plugin, const std::string& path) {
  FileResult result;
  result.path = path;
  result.readFrom = path;
  result.probe = plugin.IsSupported(path);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(ArgumentPath(path), error);
  if (!error) result.fileSize = size;
  result.analysis = plugin.Analyze(path, true);
  result.language = plugin.Language();
  if (!result.analysis.success) {
    result.diagnosis = Diagnose(PluginFileName(path), plugin.Language(), result.analysis.message);
    if (result.diagnosis &&
        result.diagnosis->failure.reason.id == ReasonId::FORMAT_NOT_RECOGNISED) {
      result.diagnosis->tgaLook = LookAsTga(ArgumentPath(path));
    }
    if (result.probe == PROBE_ANSWER_TGA)
      result.otherFormat = OtherFormatOfFile(ArgumentPath(path));
  }
  DecodeAnalysis(result);
  return result;
}

}  // namespace zda::dump
