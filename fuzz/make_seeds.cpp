// Writes the seed corpora of the fuzz targets, made by the project's own builders, into the
// folder given: analysis/ holds the sample files, probe/ memory-mode buffers made from them,
// block_decoder/ the analysed-data blocks of their analyses, views/ those blocks behind the
// views target's prefix (what the host knew: success, a report, the file's size). Seeds are made at
// build time and never kept in the repository.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analyze_file.h"
#include "analysis/analyzer_context.h"
#include "format/plugin_interface.h"
#include "platform/memory_files.h"
#include "platform/platform.h"
#include "plugin/formats.h"
#include "support/block_builder.h"
#include "support/sample_files.h"
#include "support/temp_files.h"

namespace {

using zda::test::Bytes;

// The memory-mode probe buffer: the size word, the extension text right after it; the probe
// reads no buffer shorter than its minimum.
using zda::plugin_interface::PROBE_MIN_BUFFER_SIZE;
using zda::plugin_interface::PROBE_SIZE_OFFSET;
static_assert(zda::plugin_interface::PROBE_EXTENSION_OFFSET == PROBE_SIZE_OFFSET + 4);

bool WriteSeed(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The buffer a host fills for a file: its first four bytes, its size, its extension.
Bytes ProbeBuffer(const zda::test::SampleFile& sample) {
  Bytes buffer(sample.bytes.begin(), sample.bytes.begin() + 4);
  buffer.resize(PROBE_SIZE_OFFSET);
  zda::test::PutU32LE(buffer, static_cast<std::uint32_t>(sample.bytes.size()));
  const std::string extension = std::filesystem::path(sample.name).extension().string();
  zda::test::PutText(buffer, extension);
  buffer.push_back(0);
  return buffer;
}

// The analysed-data block of a sample, or an empty one when the analysis fails. Fuzz builds read
// files from memory, so the sample is served from there.
Bytes AnalysedBlock(const zda::test::SampleFile& sample) {
  const char* path = sample.name.c_str();
  zda::platform::ServeFromMemory(path, sample.bytes.data(), sample.bytes.size());
  std::uint32_t size = 0;
  HLOCAL handle = nullptr;
  const int analysed =
      zda::AnalyzeFile(zda::analyzerContext, zda::PluginFormats(), path, &size, &handle, nullptr);
  zda::platform::StopServingFromMemory();
  if (analysed == 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(LocalLock(handle));
  Bytes block(bytes, bytes + size);
  LocalUnlock(handle);
  LocalFree(handle);
  return block;
}

// The views target's input: its flags (success, report, size known; the probe answer in the high
// half), the file's size, then the block.
Bytes ViewsInput(const zda::test::SampleFile& sample, const Bytes& block) {
  const bool tga = sample.name.ends_with(".tga");
  Bytes input = {static_cast<std::uint8_t>(0x07 | (tga ? 2 : 1) << 4)};
  zda::test::PutU32LE(input, static_cast<std::uint32_t>(sample.bytes.size()));
  input.insert(input.end(), block.begin(), block.end());
  return input;
}

// Views inputs that no analysis of a sample gives: an empty block, a failure with its message,
// and an item whose name and texts need escapes or hold broken UTF-8 and code page 932 leads,
// with a value of every kind the sample blocks leave out.
std::vector<std::pair<std::string, Bytes>> ViewsExtras() {
  std::vector<std::pair<std::string, Bytes>> extras;
  extras.push_back({"empty_block", {0x07, 0, 0, 0, 0}});
  Bytes failed = {0x20, 0, 0, 0, 0};
  zda::test::PutText(failed, "\x83\x74\x83\x40\x83\x43\x83\x8B");
  extras.push_back({"failed", failed});
  using zda::record_format::ValueKind;
  using zda::record_format::ValueType;
  const Bytes records =
      zda::test::BlockBuilder()
          .Name("fuzz.tga", 0)
          .Item("tab\t line\n\r quote\" back\\ \xE0\x80 \xED\xA0 \xF0\x80 \xF4\x90 \x81",
                zda::record_format::LEVEL_FIELD, 8, 4)
          .Value(ValueType(ValueKind::KIND_4), {0x01, 0x02, 0x03, 0x04})
          .Description("\x82\xA0\x1B[31m")
          .Detail(std::string("nul\0after", 9))
          .Name("wide", zda::record_format::LEVEL_FIELD)
          .Offset64(16)
          .Size(0xFFFFFFFF)
          .Value(ValueType(ValueKind::KIND_2), {0x01, 0x02})
          .Value(ValueType(ValueKind::KIND_5), {0xFF});  // a second value: the views stop there
  Bytes odd = {0x0F, 64, 0, 0, 0};
  odd.insert(odd.end(), records.begin(), records.end());
  extras.push_back({"escapes_and_kinds", odd});
  return extras;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (const char* target : {"analysis", "probe", "block_decoder", "views"}) {
    std::filesystem::create_directories(root / target);
  }
  bool written = true;
  for (const zda::test::SampleFile& sample : zda::test::SampleFiles()) {
    written &= WriteSeed(root / "analysis" / sample.name, sample.bytes);
    written &= WriteSeed(root / "probe" / sample.name, ProbeBuffer(sample));
    const Bytes block = AnalysedBlock(sample);
    if (block.empty()) {
      std::fprintf(stderr, "make_seeds: the analysis of %s failed\n", sample.name.c_str());
      return 1;
    }
    written &= WriteSeed(root / "block_decoder" / sample.name, block);
    written &= WriteSeed(root / "views" / sample.name, ViewsInput(sample, block));
  }
  for (const auto& [name, input] : ViewsExtras())
    written &= WriteSeed(root / "views" / name, input);
  // A buffer of the least size the probe reads, which ends before the size word.
  Bytes shortest = ProbeBuffer(zda::test::SampleFiles().front());
  shortest.resize(PROBE_MIN_BUFFER_SIZE);
  written &= WriteSeed(root / "probe" / "shortest", shortest);
  if (!written) {
    std::fprintf(stderr, "make_seeds: cannot write into %s\n", root.string().c_str());
    return 1;
  }
  return 0;
}
