// The whole analysis of the input, served from memory (the fuzz builds' file layer) once under a
// .tga name and once under a neutral one, with a report requested. After each run every promise
// to the host is checked (support/analysis_checks.h): on success a block that decodes, has the
// size returned and describes only bytes of the file; on failure the data handle untouched and a
// message from the tables in both languages; always no file handle open, no stream left and no
// leaked allocation. A broken promise aborts, so libFuzzer keeps the input as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/memory_files.h"
#include "support/analysis_checks.h"

namespace {

void AnalyzeOnce(const char* path, const std::uint8_t* data, std::size_t size) {
  zda::platform::ServeFromMemory(path, data, size);
  zda::test::CheckOptions options;
  options.keepBlock = false;
  const zda::test::CheckedRun run = zda::test::RunCheckedAnalysis(path, size, options);
  zda::platform::StopServingFromMemory();
  if (run.violations.empty()) return;
  std::fprintf(stderr, "%s: %s\n", path, zda::test::JoinViolations(run.violations).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AnalyzeOnce("fuzz.tga", data, size);
  AnalyzeOnce("fuzz.bin", data, size);
  return 0;
}
