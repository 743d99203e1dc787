// Speed and memory of the TGA analysis on large files generated at start-up: the worst case for
// the run-length scan (every pixel its own packet), a photo-like run-length image, a sparse
// 1 GiB uncompressed image whose data must never be read, and developer directories of up to
// 65535 entries. Each benchmark runs the whole analysis as the host would (AnalyzeFile).
//
// The files go to the directory named by ZDA_BENCH_DIR when it is set (and stay there, so that
// run_bench.sh can compare with a plain read of the same file), else to a temporary directory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis/analyze_file.h"
#include "analysis/analyzer_context.h"
#include "bench_files.h"
#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "platform/fault_seam.h"
#include "platform/platform.h"
#include "plugin/formats.h"
#include "support/temp_files.h"

namespace {

using zda::test::Bytes;

constexpr std::uint16_t WORST_CASE_SIDE = 4096;
constexpr std::uint16_t PHOTO_SIDE = 3400;
constexpr std::uint16_t SPARSE_SIDE = 16384;  // 16384 x 16384 x 4 bytes = 1 GiB
constexpr std::uint64_t MIB = 1ull << 20;

class BenchFiles {
 public:
  static BenchFiles& Get() {
    static BenchFiles files;
    return files;
  }

  std::string Path(const std::string& name) const { return (directory_ / name).string(); }

  static void Write(const std::string& path, const Bytes& bytes) {
    zda::bench::WriteFile(path, bytes);
  }

  // Every file once per process.
  const std::string& OnePixelRuns() {
    if (onePixelRuns_.empty()) onePixelRuns_ = MakeOnePixelRuns();
    return onePixelRuns_;
  }
  const std::string& Photo() {
    if (photo_.empty()) photo_ = MakePhoto();
    return photo_;
  }
  const std::string& Sparse() {
    if (sparse_.empty()) sparse_ = MakeSparse();
    return sparse_;
  }
  std::string DeveloperDirectory(std::uint32_t entries) { return MakeDeveloperDirectory(entries); }

 private:
  BenchFiles() {
    if (const char* named = std::getenv("ZDA_BENCH_DIR"); named != nullptr && *named != '\0') {
      directory_ = named;
      std::filesystem::create_directories(directory_);
    } else {
      temporary_ = std::make_unique<zda::test::TempDir>();
      directory_ = temporary_->Path();
    }
  }

  std::string MakeOnePixelRuns() const {
    const std::string path = Path("rle_one_pixel_runs.tga");
    Write(path, zda::bench::OnePixelRunsTga(WORST_CASE_SIDE));
    return path;
  }

  std::string MakePhoto() const {
    const std::string path = Path("rle_photo.tga");
    Write(path, zda::bench::PhotoTga(PHOTO_SIDE));
    return path;
  }

  // 16384 x 16384 32-bit uncompressed: an 18-byte header, then a hole of 1 GiB.
  std::string MakeSparse() const {
    const std::string path = Path("sparse_1gib.tga");
    zda::bench::WriteSparseTga(path, SPARSE_SIDE);
    return path;
  }

  std::string MakeDeveloperDirectory(std::uint32_t entries) const {
    const std::string path = Path("developer_" + std::to_string(entries) + ".tga");
    Write(path, zda::bench::DeveloperDirectoryTga(entries));
    return path;
  }

  std::filesystem::path directory_;
  std::unique_ptr<zda::test::TempDir> temporary_;
  std::string onePixelRuns_;
  std::string photo_;
  std::string sparse_;
};

// One analysis as the host runs it; the size of the data block, 0 on failure.
std::uint32_t Analyze(const std::string& path) {
  std::uint32_t size = 0;
  HLOCAL block = nullptr;
  if (zda::AnalyzeFile(zda::analyzerContext, zda::PluginFormats(), path.c_str(), &size, &block,
                       nullptr) == 0) {
    return 0;
  }
  LocalFree(block);
  return size;
}

void RunAnalysis(benchmark::State& state, const std::string& path) {
  const auto fileBytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    if (Analyze(path) == 0) {
      state.SkipWithError("analysis failed");
      return;
    }
  }
  state.SetBytesProcessed(state.iterations() * fileBytes);
  state.SetLabel(std::filesystem::path(path).filename().string());
}

void BM_RleOnePixelRuns(benchmark::State& state) {
  RunAnalysis(state, BenchFiles::Get().OnePixelRuns());
}

void BM_RlePhoto(benchmark::State& state) {
  RunAnalysis(state, BenchFiles::Get().Photo());
}

// The image data lies in a hole the analysis must skip: a read covering its middle would fail
// the analysis, and the number of reads must not grow with the file.
void BM_SparseUncompressed1GiB(benchmark::State& state) {
  const std::string& path = BenchFiles::Get().Sparse();
  zda::platform::seam::ResetFaults();
  zda::platform::seam::Counters().failReadAt = 18 + 512 * MIB;
  for (auto _ : state) {
    if (Analyze(path) == 0) {
      state.SkipWithError("analysis failed or read the image data");
      break;
    }
  }
  const double reads = static_cast<double>(zda::platform::seam::Counters().readCount);
  state.counters["reads_per_analysis"] = reads / static_cast<double>(state.iterations());
  zda::platform::seam::ResetFaults();
}

// Time, allocations and block size per entry must stay flat as the directory grows.
void BM_DeveloperDirectory(benchmark::State& state) {
  const auto entries = static_cast<std::uint32_t>(state.range(0));
  const std::string path = BenchFiles::Get().DeveloperDirectory(entries);
  std::uint32_t blockBytes = 0;
  zda::platform::seam::FailAllocationAt(0);
  for (auto _ : state) {
    blockBytes = Analyze(path);
    if (blockBytes == 0) {
      state.SkipWithError("analysis failed");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["allocations_per_entry"] =
      static_cast<double>(zda::platform::seam::Counters().allocationAttempts) / runs / entries;
  state.counters["block_bytes_per_entry"] = static_cast<double>(blockBytes) / entries;
  state.SetComplexityN(entries);
}

BENCHMARK(BM_RleOnePixelRuns)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RlePhoto)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SparseUncompressed1GiB)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DeveloperDirectory)
    ->Arg(4096)
    ->Arg(16384)
    ->Arg(65535)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
