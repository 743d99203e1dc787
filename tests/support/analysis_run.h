// Running the plug-in's analysis on test files: end to end through AnalyzeFile, or one step at a
// time on a context prepared the way AnalyzeFile prepares it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analyze_file.h"
#include "analysis/analyzer_context.h"
#include "error/failure.h"
#include "error/last_error.h"
#include "platform/platform.h"
#include "stream/input_file.h"
#include "support/records.h"
#include "support/temp_files.h"

namespace zda::test {

struct AnalysisRun {
  int result = 0;           // AnalyzeFile's answer: 1 when a block was handed over
  std::uint32_t size = 0;   // the data size it reported
  Bytes block;              // the data block's bytes, empty when none was handed over
  std::vector<Item> items;  // the block read back as items (after the file-name item)
  LastError error;          // the last-error state afterwards
};

// A step's failure as the last-error state would hold it ({0, NONE} for success), so that steps
// and whole analyses are compared alike.
[[nodiscard]] LastError ErrorOf(const Status& status);
template <class T>
[[nodiscard]] LastError ErrorOf(const Result<T>& result) {
  return result.ok() ? LastError{} : LastError{result.failure().code, result.failure().table};
}

// A step's answer as the number tests compare: for a step that measures its part, the bytes it
// accounted for, or -1; for the others 1, or 0. The failure, if any, is kept for StepError().
std::int64_t Answer(const Result<std::uint32_t>& result);
int Answer(const Status& status);
// The failure of the last step that Answer() saw ({0, NONE} after a success), and its reason.
[[nodiscard]] const LastError& StepError();
[[nodiscard]] const Failure& StepFailure();

// Analyses the file at path with zda::analyzerContext and frees the block it hands over.
AnalysisRun AnalyzePath(const std::string& path);
// Writes bytes as name inside dir, then analyses it.
AnalysisRun AnalyzeBytes(const TempDir& dir, const std::string& name, const Bytes& bytes);

// An analysis as a host sees it, with a report asked for: both blocks taken and freed.
struct HostRun {
  int result = 0;
  std::uint32_t dataSize = 0;
  std::optional<Bytes> data;    // the analysed-data block
  std::optional<Bytes> report;  // the whole report block, its final 0 included
  LastError error;              // as the analysis left it
};

HostRun RunAnalysis(const std::string& path);
// The bytes of a host block, which is freed; nullopt for a null handle.
std::optional<Bytes> TakeHostBlock(HLOCAL block);
// The report text without the block's final byte.
std::string ReportText(const Bytes& reportBlock);

// Items with this name, in stream order.
std::vector<Item> ItemsNamed(const std::vector<Item>& items, const std::string& name);
// The names of the items in stream order ("" for level marks), for sequence checks.
std::vector<std::string> ItemNames(const std::vector<Item>& items);

// A context ready for single steps: the file opened and positioned at its first byte, its size
// in fileSize, a fresh stream in zda::analyzerContext, little-endian readers and no injected
// faults; seeks and allocations are counted from 0 once the harness stands. Nothing
// has been read yet, so the file's read-ahead block is made by the first read of a step. The
// stream is destroyed when the harness goes.
class StepHarness {
 public:
  explicit StepHarness(const std::string& path);
  ~StepHarness();
  StepHarness(const StepHarness&) = delete;
  StepHarness& operator=(const StepHarness&) = delete;

  AnalyzerContext& context() { return analyzerContext; }
  InputFile& file() { return file_; }
  // The items written so far. Ends the writing: the stream is switched to reading.
  std::vector<Item> Items();

 private:
  InputFile file_;
};

}  // namespace zda::test
