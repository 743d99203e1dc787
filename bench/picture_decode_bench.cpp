// The picture decoder alone, as one process, for bench/run's table beside cat, Pillow and
// ImageMagick: reads FILE's header, decodes every row into RGBA (handed to a sink that keeps
// nothing, as a viewer would hand them on) and prints what it decoded. Without FILE it decodes a
// 32 MiB run-length file made in memory (24-bit TGA, runs and literal packets mixed as in
// photographs with flat areas) and prints MB of file and megapixels a second.
// Usage: picture_decode_bench [FILE]
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/picture/picture_decoder.h"

namespace {

std::vector<std::uint8_t> RunLengthFile(std::uint16_t width, std::size_t targetBytes) {
  std::vector<std::uint8_t> file = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  file.insert(file.end(), {static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(width >> 8),
                           0, 0, 24, 0x20});
  std::uint32_t seed = 1;
  std::uint32_t rows = 0;
  while (file.size() < targetBytes && rows < 65535) {
    std::uint32_t x = 0;
    while (x < width) {
      seed = seed * 1103515245u + 12345u;
      const std::uint32_t count = std::min<std::uint32_t>(1 + (seed >> 16) % 128, width - x);
      if ((seed >> 8) % 4 == 0) {  // a quarter of the packets are runs
        file.push_back(static_cast<std::uint8_t>(0x80 | (count - 1)));
        file.insert(file.end(), {static_cast<std::uint8_t>(seed), 2, 3});
      } else {
        file.push_back(static_cast<std::uint8_t>(count - 1));
        for (std::uint32_t i = 0; i < count * 3; ++i) {
          file.push_back(static_cast<std::uint8_t>(seed >> (i % 24)));
        }
      }
      x += count;
    }
    ++rows;
  }
  file[14] = static_cast<std::uint8_t>(rows);
  file[15] = static_cast<std::uint8_t>(rows >> 8);
  return file;
}

// Every row made and handed on; a checksum of one pixel a row, so that nothing is left out.
int DecodeFile(const char* path) {
  const std::unique_ptr<zda::picture::FileSource> source = zda::picture::FileSource::Open(path);
  if (!source) return 2;
  const auto header = zda::picture::ReadPictureHeader(*source);
  if (!header) return 2;
  zda::picture::PictureDecoder decoder(*header, *source);
  unsigned sum = 0;
  const zda::picture::PictureSummary summary =
      decoder.Decode([&sum](const zda::picture::PictureRow& row) { sum += row.pixels[0].g; });
  std::printf("%u x %u: %llu pixels decoded (%u)\n", header->width, header->height,
              static_cast<unsigned long long>(summary.pixelsDecoded), sum);
  return summary.pixelsDecoded == summary.pixelsNeeded ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) return DecodeFile(argv[1]);
  const std::vector<std::uint8_t> file = RunLengthFile(4096, std::size_t{32} << 20);
  zda::picture::MemorySource source(file);
  const auto header = zda::picture::ReadPictureHeader(source);
  if (!header) return 1;
  double best = 1e9;
  zda::picture::PictureSummary summary;
  for (int round = 0; round < 5; ++round) {
    zda::picture::PictureDecoder decoder(*header, source);
    const auto start = std::chrono::steady_clock::now();
    summary = decoder.Decode([](const zda::picture::PictureRow&) {});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  if (summary.stop.reason != zda::picture::StopReason::Complete) return 1;
  std::printf("%.1f MiB, %u x %u: %.1f ms, %.0f MB/s of file, %.0f Mpixel/s\n",
              static_cast<double>(file.size()) / (1 << 20), header->width, header->height,
              best * 1000, static_cast<double>(file.size()) / best / 1e6,
              static_cast<double>(summary.pixelsDecoded) / best / 1e6);
  return 0;
}
