// Speed and memory of the TGA analysis on large files generated at start-up: the worst case for
// the run-length scan (every pixel its own packet), a photo-like run-length image, a sparse
// 1 GiB uncompressed image whose data must never be read, and developer directories of up to
// 65535 entries. Each benchmark runs the whole analysis as the host would (AnalyzeFile).
//
// The files go to the directory named by ZDA_BENCH_DIR when it is set (and stay there, so that
// run_bench.sh can compare with a plain read of the same file), else to a temporary directory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "analysis/analyzer_context.h"
#include "bench_files.h"
#include "platform/allocation.h"
#include "platform/crt_file.h"
#include "platform/platform.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace {

using zda::test::Bytes;
using zda::test::TgaBuilder;
using zda::test::TgaHeaderFields;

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
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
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

  // 4096 x 4096 8-bit grey, each pixel a run packet of one: 2 bytes a pixel, 32 MiB.
  std::string MakeOnePixelRuns() const {
    TgaHeaderFields header = zda::test::RleTrueColorHeader(WORST_CASE_SIDE, WORST_CASE_SIDE, 8);
    header.imageType = 11;
    Bytes bytes;
    zda::test::PutTgaHeader(bytes, header);
    const std::size_t pixels = std::size_t{WORST_CASE_SIDE} * WORST_CASE_SIDE;
    bytes.reserve(bytes.size() + 2 * pixels);
    for (std::size_t i = 0; i < pixels; ++i) {
      bytes.push_back(0x80);
      bytes.push_back(static_cast<std::uint8_t>(i * 31));
    }
    const std::string path = Path("rle_one_pixel_runs.tga");
    Write(path, bytes);
    return path;
  }

  // A 24-bit picture encoded as a TGA writer would, row by row: a sky of slow gradients with
  // long runs over a textured, noisy foreground that is almost all raw packets.
  std::string MakePhoto() const {
    const int side = PHOTO_SIDE;
    TgaHeaderFields header = zda::test::RleTrueColorHeader(PHOTO_SIDE, PHOTO_SIDE, 24);
    Bytes bytes;
    zda::test::PutTgaHeader(bytes, header);
    std::uint32_t noise = 0x12345678;
    const auto next = [&noise] {
      noise ^= noise << 13;
      noise ^= noise >> 17;
      noise ^= noise << 5;
      return noise;
    };
    std::vector<std::uint8_t> row(static_cast<std::size_t>(side) * 3);
    for (int y = 0; y < side; ++y) {
      const bool sky = y < side / 4;
      for (int x = 0; x < side; ++x) {
        const double shade = std::sin(x * 0.01) * std::cos(y * 0.013);
        int value[3] = {static_cast<int>(120 + 60 * shade), static_cast<int>(90 + y * 100 / side),
                        static_cast<int>(200 - x * 80 / side)};
        for (int& channel : value) {
          if (sky) {
            channel = channel / 16 * 16;  // banding: long equal stretches
          } else {
            channel += static_cast<int>(next() % 9) - 4;
          }
          channel = channel < 0 ? 0 : channel > 255 ? 255 : channel;
        }
        for (int c = 0; c < 3; ++c)
          row[static_cast<std::size_t>(x) * 3 + c] = static_cast<std::uint8_t>(value[c]);
      }
      EncodeRow(bytes, row, 3);
    }
    const std::string path = Path("rle_photo.tga");
    Write(path, bytes);
    return path;
  }

  // Run packets for two or more equal pixels, raw packets otherwise, never across a row.
  static void EncodeRow(Bytes& out, const std::vector<std::uint8_t>& row, std::size_t pixelBytes) {
    const std::size_t width = row.size() / pixelBytes;
    const auto same = [&](std::size_t a, std::size_t b) {
      return std::equal(row.begin() + a * pixelBytes, row.begin() + (a + 1) * pixelBytes,
                        row.begin() + b * pixelBytes);
    };
    std::size_t x = 0;
    while (x < width) {
      std::size_t run = 1;
      while (x + run < width && run < 128 && same(x, x + run)) ++run;
      if (run >= 2) {
        zda::test::PutRunPacket(
            out, static_cast<unsigned>(run),
            Bytes(row.begin() + x * pixelBytes, row.begin() + (x + 1) * pixelBytes));
        x += run;
        continue;
      }
      std::size_t raw = 1;
      while (x + raw < width && raw < 128 && !(x + raw + 1 < width && same(x + raw, x + raw + 1))) {
        ++raw;
      }
      zda::test::PutRawPacket(
          out, static_cast<unsigned>(raw),
          Bytes(row.begin() + x * pixelBytes, row.begin() + (x + raw) * pixelBytes));
      x += raw;
    }
  }

  // 16384 x 16384 32-bit uncompressed: an 18-byte header, then a hole of 1 GiB.
  std::string MakeSparse() const {
    const TgaHeaderFields header = zda::test::TrueColorHeader(SPARSE_SIDE, SPARSE_SIDE, 32);
    const std::string path = Path("sparse_1gib.tga");
    Bytes bytes;
    zda::test::PutTgaHeader(bytes, header);
    Write(path, bytes);
    std::filesystem::resize_file(path, bytes.size() + 1024 * MIB);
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
  if (zda::analyzerContext.AnalyzeFile(path.c_str(), &size, &block, nullptr) == 0) return 0;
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
  zda::platform::ResetFileFaults();
  zda::platform::GetFileFaults().failReadAt = 18 + 512 * MIB;
  for (auto _ : state) {
    if (Analyze(path) == 0) {
      state.SkipWithError("analysis failed or read the image data");
      break;
    }
  }
  const double reads = static_cast<double>(zda::platform::GetFileFaults().readCount);
  state.counters["reads_per_analysis"] = reads / static_cast<double>(state.iterations());
  zda::platform::ResetFileFaults();
}

// Time, allocations and block size per entry must stay flat as the directory grows.
void BM_DeveloperDirectory(benchmark::State& state) {
  const auto entries = static_cast<std::uint32_t>(state.range(0));
  const std::string path = BenchFiles::Get().DeveloperDirectory(entries);
  std::uint32_t blockBytes = 0;
  zda::ResetAllocationCounters();
  for (auto _ : state) {
    blockBytes = Analyze(path);
    if (blockBytes == 0) {
      state.SkipWithError("analysis failed");
      return;
    }
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["allocations_per_entry"] =
      static_cast<double>(zda::GetAllocationCounters().attempts) / runs / entries;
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
