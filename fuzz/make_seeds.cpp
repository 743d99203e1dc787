// Writes the seed corpora of the fuzz targets, made by the project's own builders, into the
// folder given: analysis/ holds the sample files, probe/ memory-mode buffers made from them,
// block_decoder/ the analysed-data blocks of their analyses. Seeds are made at build time and never
// kept in the repository.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/analyzer_context.h"
#include "platform/platform.h"
#include "support/sample_files.h"
#include "support/temp_files.h"

namespace {

using zda::test::Bytes;

// The memory-mode probe buffer: the size word at 2000, the extension text right after it at
// 2004; the probe reads no buffer shorter than 1110 bytes.
constexpr std::size_t PROBE_SIZE_WORD = 2000;
constexpr std::size_t PROBE_MINIMUM_SIZE = 1110;

bool WriteSeed(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The buffer a host fills for a file: its first four bytes, its size, its extension.
Bytes ProbeBuffer(const zda::test::SampleFile& sample) {
  Bytes buffer(sample.bytes.begin(), sample.bytes.begin() + 4);
  buffer.resize(PROBE_SIZE_WORD);
  zda::test::PutU32LE(buffer, static_cast<std::uint32_t>(sample.bytes.size()));
  const std::string extension = std::filesystem::path(sample.name).extension().string();
  zda::test::PutText(buffer, extension);
  buffer.push_back(0);
  return buffer;
}

// The analysed-data block of a sample, or an empty one when the analysis fails.
Bytes AnalysedBlock(const zda::test::TempDir& dir, const zda::test::SampleFile& sample) {
  const std::string path = dir.Write(sample.name, sample.bytes);
  std::uint32_t size = 0;
  HLOCAL handle = nullptr;
  if (zda::analyzerContext.AnalyzeFile(path.c_str(), &size, &handle, nullptr) == 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(handle));
  Bytes block(bytes, bytes + size);
  LocalUnlock(handle);
  LocalFree(handle);
  return block;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const char* target : {"analysis", "probe", "block_decoder"}) {
    std::filesystem::create_directories(root / target);
  }
  const zda::test::TempDir dir;
  bool written = true;
  for (const zda::test::SampleFile& sample : zda::test::SampleFiles()) {
    written &= WriteSeed(root / "analysis" / sample.name, sample.bytes);
    written &= WriteSeed(root / "probe" / sample.name, ProbeBuffer(sample));
    const Bytes block = AnalysedBlock(dir, sample);
    if (block.empty()) {
      std::fprintf(stderr, "make_seeds: the analysis of %s failed\n", sample.name.c_str());
      return 1;
    }
    written &= WriteSeed(root / "block_decoder" / sample.name, block);
  }
  // A buffer of the least size the probe reads, which ends before the size word.
  Bytes shortest = ProbeBuffer(zda::test::SampleFiles().front());
  shortest.resize(PROBE_MINIMUM_SIZE);
  written &= WriteSeed(root / "probe" / "shortest", shortest);
  if (!written) {
    std::fprintf(stderr, "make_seeds: cannot write into %s\n", root.string().c_str());
    return 1;
  }
  return 0;
}
