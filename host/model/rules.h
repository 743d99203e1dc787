// What --check says of a file beyond "the plug-in analysed it": values outside the formats'
// defined sets, bytes that no structure accounts for, offsets that point into the wrong place,
// run-length packets that cross a scan line. Each rule has a stable id and a severity, and every
// finding names the bytes it concerns, so that a view can mark it beside its item. The rules read
// the analysed-data block, its coverage and, where the block only points at them, a few bytes of
// the file; they never parse the file a second time.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "examine.h"
#include "file_bytes.h"
#include "finding.h"

namespace zda::dump {

struct Rule {
  const char* id;  // kebab-case, stable: scripts match on it
  Severity severity;
  const char* format;   // "TGA", "Sun raster" or "both"
  const char* summary;  // what the rule finds, in a few English words
};

// Every rule, in the order the documents list them.
std::span<const Rule> CheckRules();

// zda-dump's own failures, beside the reasons of the plug-in's analysis (whose ids are the
// plug-in's reason kinds, "larger-than-file").
inline constexpr char FAIL_ANALYSIS_FAILED[] = "analysis-failed";
inline constexpr char FAIL_BLOCK_MALFORMED[] = "block-malformed";
inline constexpr char FAIL_ANALYSIS_CRASHED[] = "analysis-crashed";
inline constexpr char FAIL_ANALYSIS_TIMED_OUT[] = "analysis-timed-out";
inline constexpr char FAIL_FOLDER_NOT_READ[] = "folder-not-read";
inline constexpr char FAIL_FILE_CHANGED[] = "file-changed";
inline constexpr char FAIL_NOT_THIS_FORMAT[] = "not-this-format";

struct FailureKind {
  const char* id;
  const char* summary;
};
// zda-dump's own failure ids, for the documents.
std::span<const FailureKind> CheckFailureKinds();

// The rules' findings for a file whose analysis succeeded and whose block decoded, ordered by
// offset; none for any other file. bytes reads the file the block describes.
std::vector<Finding> CheckFile(const FileResult& result, FileBytes& bytes);

// The same for a successful analysis whose block was not walked yet: the findings (none when the
// block does not decode), whether it decodes, and the support answer of the format it describes
// (0 for neither), from one walk of the block. A file that no longer holds the bytes the analysis
// measured (cut short by another process while the rules read it, or failing to read) gets no
// findings but the reason.
struct BlockCheck {
  std::vector<Finding> findings;
  std::optional<DecodeError> decodeError;
  std::uint32_t probe = 0;
  std::string readProblem;
};
BlockCheck CheckBlock(const FileResult& result, FileBytes& bytes);

// Why the file failed, as one finding of severity fail: the reason of the plug-in's analysis when
// zda-dump could tell it (its kind, its words, its offset), else the plug-in's message or what is
// wrong with the block; for a file that is another format by its first bytes, that format.
// Nothing for a file that succeeded.
std::optional<Finding> FailureFinding(const FileResult& result);

}  // namespace zda::dump
