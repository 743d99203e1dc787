#include "examine.h"

#include <algorithm>
#include <filesystem>

#include "failure_cause.h"
#include "host/system/arguments.h"
#include "host/system/text_encoding.h"
#include "other_format.h"
#include "picture_rules.h"
#include "rules.h"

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

std::span<const std::uint8_t> ShownBlock(const FileResult& result) {
  if (result.analysis.success) return result.analysis.block;
  if (result.diagnosis) return result.diagnosis->partialBlock;
  return {};
}

void DecodeAnalysis(FileResult& result) {
  if (!result.analysis.success || !result.analysis.blockProblem.empty()) return;
  const std::span<const std::uint8_t> block = result.analysis.block;
  CoverageBuilder claims;
  bool named = false;
  result.decodeError = WalkBlock(block, [&](const Item& item, int) {
    if (!named && !item.levelMark && item.level == 0) {
      result.fileName = NameInBlock(block, item);
      named = true;
    }
    claims.Add(item, NameInBlock(block, item));
  });
  if (!result.decodeError && result.fileSize) result.coverage = claims.Compute(*result.fileSize);
}

namespace {

// Why the analysis failed, when zda-dump can tell, and for a file not recognised how it reads as
// a TGA header.
void ExplainFailure(Plugin& plugin, const std::string& path, const ExamineOptions& options,
                    FileResult& result) {
  if (!options.probe) result.probe = plugin.IsSupported(path);
  if (result.probe == PROBE_ANSWER_TGA)
    result.otherFormat = OtherFormatOfFile(*result.bytes, result.fileSize);
  result.diagnosis = Diagnose(PluginFileName(path), plugin.Language(), result.analysis.message);
  if (result.diagnosis) {
    result.diagnosis->cause = FailureCause(result);
    result.diagnosis->walked = WalkedBeforeFailure(result);
  }
  if (options.hint && result.diagnosis &&
      result.diagnosis->failure.reason.id == ReasonId::FORMAT_NOT_RECOGNISED) {
    result.diagnosis->tgaLook = LookAsTga(*result.bytes);
  }
}

// The picture where the options ask for it: for the views, or where a rule of the pixels needs it.
void AddPictureFor(const ExamineOptions& options, FileResult& result) {
  if (options.picture) AddPicture(result, *options.picture);
}

// The rules' findings for a block that decoded; without the coverage's walk, the rules' own walk
// tells whether the block decodes, and which format it describes.
void ApplyRules(const ExamineOptions& options, FileResult& result) {
  if (!result.analysis.success || !result.analysis.blockProblem.empty()) return;
  if (options.coverage) {
    if (options.findings && result.Succeeded()) {
      BlockCheck check = CheckBlock(result, *result.bytes);
      result.findings = std::move(check.findings);
      result.readProblem = std::move(check.readProblem);
    }
    return;
  }
  BlockCheck check = CheckBlock(result, *result.bytes);
  result.decodeError = std::move(check.decodeError);
  result.readProblem = std::move(check.readProblem);
  if (!options.probe && check.probe != 0) result.probe = check.probe;
  // Another format's signature makes a Color Map Type that is neither 0 nor 1; a file whose bytes
  // the plug-in took for TGA by its name is then named by what it is.
  if (options.otherFormatOfTaken) {
    for (const Finding& finding : check.findings) {
      if (finding.id == std::string_view("tga-color-map-type-undefined")) {
        result.otherFormat = OtherFormatOfFile(*result.bytes, result.fileSize);
      }
    }
  }
  if (options.findings) result.findings = std::move(check.findings);
}

}  // namespace

FileResult Examine(Plugin& plugin, const std::string& path, const ExamineOptions& options) {
  FileResult result;
  result.path = path;
  result.readFrom = path;
  result.bytes = OpenFileBytes(path);
  if (options.probe) result.probe = plugin.IsSupported(path);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(ArgumentPath(path), error);
  if (!error) result.fileSize = size;
  result.analysis = plugin.Analyze(path, options.report);
  result.language = plugin.Language();
  if (!result.analysis.success) {
    ExplainFailure(plugin, path, options, result);
    AddPictureFor(options, result);
    if (options.findings) {
      if (std::optional<Finding> decoded = DecodedSizeFinding(result)) result.findings = {*decoded};
    }
    return result;
  }
  // A block the plug-in took is of one of its formats; a TGA file's unless the block says
  // otherwise.
  if (!options.probe) result.probe = plugin_interface::PROBE_TGA;
  if (options.coverage) DecodeAnalysis(result);
  AddPictureFor(options, result);
  ApplyRules(options, result);
  return result;
}

}  // namespace zda::dump
