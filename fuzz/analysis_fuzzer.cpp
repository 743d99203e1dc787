// The whole analysis of the input, served from memory (the fuzz builds' file layer) under a .tga
// name, with a report requested; short inputs are analysed once more under a neutral name. Under
// that name the analysis depends on the bytes only through the signature test the first run
// made: a Sun raster is analysed alike whatever it is called, anything else is refused as an
// unknown format. The short inputs take every way through that test (fewer than four bytes,
// either signature, none) without paying a second analysis for every input.
//
// After each run every promise to the host is checked (support/analysis_checks.h): on success a
// block that decodes, has the size returned and describes only bytes of the file; on failure the
// data handle untouched and a message from the tables in both languages; always no file handle
// open, no stream left and no leaked allocation. A broken promise aborts, so libFuzzer keeps the
// input as a crash.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/memory_files.h"
#include "support/analysis_checks.h"

namespace {

// A Sun raster's header: shorter inputs are the ones analysed under both names.
constexpr std::size_t SUN_RASTER_HEADER_SIZE = 32;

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
  if (size < SUN_RASTER_HEADER_SIZE) AnalyzeOnce("fuzz.bin", data, size);
  return 0;
}
