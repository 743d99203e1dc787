/*
 * Gathers what is known of one file in stages: the plug-in's answers, then the decoded block, then
 * the coverage. A stage that fails leaves the later ones at their defaults, and FailureMessage
 * tests in the same order, so the earliest failure is reported.
 */
#include "examine.h"

#include <filesystem>

#include "platform.h"
#include "text_encoding.h"

namespace zda::dump {

bool FileResult::Succeeded() const {
  return analysis.success && analysis.blockProblem.empty() && !decoded.error;
}

std::string FileResult::FailureMessage() const {
  if (!analysis.success) return Cp932ToUtf8Lossy(analysis.message);
  if (!analysis.blockProblem.empty()) return analysis.blockProblem;
  if (decoded.error) {
    // The problem may quote an item name, which is code page 932 like every text of the block.
    return "malformed analysed-data block at byte " + std::to_string(decoded.error->blockOffset) +
           ": " + Cp932ToUtf8Lossy(decoded.error->message);
  }
  return {};
}

void DecodeAnalysis(FileResult& result) {
  if (!result.analysis.success || !result.analysis.blockProblem.empty()) return;
  result.decoded = DecodeBlock(result.analysis.block);
  if (!result.decoded.error && result.fileSize) {
    result.coverage = ComputeCoverage(result.decoded.items, *result.fileSize);
  }
}

FileResult Examine(Plugin& plugin, const std::string& path) {
  FileResult result;
  result.path = path;
  result.readFrom = path;
  result.probe = plugin.IsSupported(path);
  std::error_code error;
  // The error_code overload keeps an unmeasurable file from throwing: its size stays unset and the
  // coverage is skipped, but the analysis still runs.
  const std::uintmax_t size = std::filesystem::file_size(ArgumentPath(path), error);
  if (!error) result.fileSize = size;
  result.analysis = plugin.Analyze(path, true);
  DecodeAnalysis(result);
  return result;
}

}  // namespace zda::dump
