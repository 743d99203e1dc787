// The whole analysis on a file made from the input, once under a .tga name and once under a
// neutral one, with a report requested. After each run every promise to the host is checked
// (support/analysis_checks.h): on success a block that decodes, has the size returned and
// describes only bytes of the file; on failure the data handle untouched and a message from the
// tables in both languages; always no file handle open, no stream left and no leaked allocation.
// A broken promise aborts, so libFuzzer keeps the input as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/analysis_checks.h"
#include "support/temp_files.h"

namespace {

void AnalyzeOnce(const std::string& path, std::size_t size) {
  const zda::test::CheckedRun run = zda::test::RunCheckedAnalysis(path, size);
  if (run.violations.empty()) return;
  std::fprintf(stderr, "%s: %s\n", path.c_str(), zda::test::JoinViolations(run.violations).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static zda::test::TempDir dir;
  const zda::test::Bytes bytes(data, data + size);
  AnalyzeOnce(dir.Write("fuzz.tga", bytes), size);
  AnalyzeOnce(dir.Write("fuzz.bin", bytes), size);
  return 0;
}
