/*
 * Drives analyses through the one shared analyzerContext and turns handles, results and failures
 * into plain values that tests can compare. A whole-file run calls AnalyzeFile, records the last
 * error, then copies each block it was handed and frees it, so no handle reaches a test. For
 * single steps, StepHarness fills the same context and clears it again, and Answer() reduces a
 * step's outcome to a number while its failure waits in file-level variables until the next
 * Answer().
 */
#include "support/analysis_run.h"
#include "analysis/analyze_file.h"
#include "platform/fault_seam.h"
#include "plugin/formats.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "platform/platform.h"
#include "stream/readers.h"

namespace zda::test {

namespace {
LastError stepError;
Failure stepFailure;

// Both variables are overwritten on success too, so an earlier step's failure can't be mistaken
// for the latest one's.
void KeepStepFailure(bool ok, const Failure& failure) {
  stepError = ok ? LastError{} : LastError{failure.code, failure.table};
  stepFailure = ok ? Failure{} : failure;
}
}  // namespace

// The wider return type keeps -1 apart from every size: 0xFFFFFFFF comes back as 4294967295, not
// as -1.
std::int64_t Answer(const Result<std::uint32_t>& result) {
  KeepStepFailure(result.ok(), result.failure());
  return result.ok() ? std::int64_t{result.value()} : -1;
}

int Answer(const Status& status) {
  KeepStepFailure(status.ok(), status.failure());
  return status.ok() ? 1 : 0;
}

const LastError& StepError() {
  return stepError;
}

const Failure& StepFailure() {
  return stepFailure;
}

LastError ErrorOf(const Status& status) {
  return status.ok() ? LastError{} : LastError{status.failure().code, status.failure().table};
}

AnalysisRun AnalyzePath(const std::string& path) {
  AnalysisRun run;
  HLOCAL handle = nullptr;
  run.result =
      AnalyzeFile(analyzerContext, PluginFormats(), path.c_str(), &run.size, &handle, nullptr);
  // Read before the block is touched, so that it is the state the analysis itself left.
  run.error = CurrentLastError();
  if (handle != nullptr) {
    const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(handle));
    run.block.assign(bytes, bytes + LocalSize(handle));
    LocalUnlock(handle);
    LocalFree(handle);
  }
  // The first item, the file name, is dropped, and the check for an empty list keeps begin() + 1
  // valid. A block that doesn't parse leaves run.items empty without failing the test here.
  if (auto items = ParseItems(run.block); items && !items->empty()) {
    run.items.assign(items->begin() + 1, items->end());
  }
  return run;
}

// A null handle gives nullopt while a block of size 0 gives empty Bytes, so tests can tell the two
// apart. The handle must not be used afterwards.
std::optional<Bytes> TakeHostBlock(HLOCAL block) {
  if (block == nullptr) return std::nullopt;
  Bytes bytes(LocalSize(block));
  const void* source = LocalLock(block);
  if (source != nullptr && !bytes.empty()) std::memcpy(bytes.data(), source, bytes.size());
  LocalUnlock(block);
  LocalFree(block);
  return bytes;
}

HostRun RunAnalysis(const std::string& path) {
  HostRun run;
  HLOCAL data = nullptr;
  HLOCAL report = nullptr;
  run.result =
      AnalyzeFile(analyzerContext, PluginFormats(), path.c_str(), &run.dataSize, &data, &report);
  run.error = CurrentLastError();
  run.data = TakeHostBlock(data);
  run.report = TakeHostBlock(report);
  return run;
}

// An empty block has no final byte to drop, and end() - 1 would be invalid for it. The bytes 'O',
// 'K', 0 give "OK".
std::string ReportText(const Bytes& reportBlock) {
  if (reportBlock.empty()) return {};
  return std::string(reportBlock.begin(), reportBlock.end() - 1);
}

AnalysisRun AnalyzeBytes(const TempDir& dir, const std::string& name, const Bytes& bytes) {
  return AnalyzePath(dir.Write(name, bytes));
}

std::vector<Item> ItemsNamed(const std::vector<Item>& items, const std::string& name) {
  std::vector<Item> named;
  for (const Item& item : items) {
    // Level marks carry an empty name, so without the first test a search for "" would return
    // them.
    if (!item.levelMark && item.name == name) named.push_back(item);
  }
  return named;
}

std::vector<std::string> ItemNames(const std::vector<Item>& items) {
  std::vector<std::string> names;
  for (const Item& item : items) names.push_back(item.levelMark ? "" : item.name);
  return names;
}

StepHarness::StepHarness(const std::string& path) {
  SetByteOrder(ByteOrder::LITTLE);
  if (file_.Open(path.c_str())) {
    analyzerContext.fileSize = static_cast<std::uint32_t>(MeasureFileSize(file_));
  }
  analyzerContext.stream = CreateObject<SFStream>();
  // Counted from here, so that a test names the seeks and allocations of its own steps.
  platform::seam::ResetFaults();
  platform::seam::FailAllocationAt(0);
}

// Harnesses must not overlap, since they share the context's one stream pointer. Clearing the
// pointer and the faults keeps a destroyed stream and injected failures from reaching the next
// test.
StepHarness::~StepHarness() {
  DestroyObject(analyzerContext.stream);
  analyzerContext.stream = nullptr;
  platform::seam::ResetFaults();
  platform::seam::FailAllocationAt(0);
}

std::vector<Item> StepHarness::Items() {
  SFStream& stream = *analyzerContext.stream;
  Bytes bytes(stream.GetSize());
  (void)stream.SetDirection(SF_DIR_READ);  // the stream is known to hold its chunk
  // A short copy shows as bytes that differ from the expected block.
  if (!bytes.empty()) (void)stream.Read(static_cast<int>(bytes.size()), bytes.data());
  // STEP because the records of a single step don't begin with the file-name item that a whole
  // block has.
  auto items = ParseItems(bytes, record_format::BlockPart::STEP);
  // Steps write whole items: records that do not read back are a fault of the step, not an
  // empty result.
  if (!items) ADD_FAILURE() << "the step's records do not read back as items";
  return items ? *items : std::vector<Item>{};
}

}  // namespace zda::test
