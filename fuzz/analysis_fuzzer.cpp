// The whole analysis on a file made from the input, once under a .tga name and once under a
// neutral one, with a report requested. After each run: on success the block decodes cleanly
// and has the size returned; on failure the data handle is untouched; no file handle stays open,
// no stream is left and no allocation leaks.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "analysis/analyzer_context.h"
#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "plugin/exports.h"
#include "support/records.h"
#include "support/temp_files.h"

namespace {

void Require(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

HLOCAL const UNTOUCHED = reinterpret_cast<HLOCAL>(std::uintptr_t{0x5A5A});

void AnalyzeOnce(const std::string& path) {
  const long long handles = zda::platform::GetFileFaults().openHandles;
  const long long live = zda::GetAllocationCounters().live;
  HLOCAL data = UNTOUCHED;
  HLOCAL report = UNTOUCHED;
  const DWORD size = ZDA_GetHeadAnalyzedData(path.c_str(), &data, nullptr, 0, 0, &report);
  Require(zda::platform::GetFileFaults().openHandles == handles, "file handle left open");
  Require(zda::analyzerContext.stream == nullptr, "stream left allocated");
  if (size == 0) {
    Require(data == UNTOUCHED || data == nullptr, "data handle written on failure");
    Require(report == nullptr, "report handle not cleared");
  } else {
    Require(data != nullptr && data != UNTOUCHED, "no block on success");
    Require(LocalSize(data) == size, "block size differs from the result");
    const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(data));
    const zda::test::Bytes block(bytes, bytes + size);
    LocalUnlock(data);
    Require(zda::test::SplitRecords(block).has_value(), "block does not decode");
    Require(block.size() >= 2 && (block[1] & 0xF0) == 0x50, "block does not start with a name");
    if (report != nullptr) {
      const auto* text = static_cast<const char*>(LocalLock(report));
      Require(LocalSize(report) >= 1 && text[LocalSize(report) - 1] == '\0', "report unterminated");
      LocalUnlock(report);
      LocalFree(report);
    }
    LocalFree(data);
  }
  Require(zda::GetAllocationCounters().live == live, "allocation leaked");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zda::test::TempDir dir;
  const zda::test::Bytes bytes(data, data + size);
  AnalyzeOnce(dir.Write("fuzz.tga", bytes));
  AnalyzeOnce(dir.Write("fuzz.bin", bytes));
  return 0;
}
