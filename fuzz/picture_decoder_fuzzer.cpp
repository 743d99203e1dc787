// zda-dump's picture decoder on arbitrary bytes: the header read from them, the picture decoded
// with a cap on its size (so that a claim of 65,535 x 65,535 pixels costs no more than a small
// picture), and the provenance of a few pixels and bytes asked for.
#include <cstddef>
#include <cstdint>
#include <span>

#include "host/picture/picture_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zda::picture;
  MemorySource source(std::span(data, size));
  const auto header = ReadPictureHeader(source);
  if (!header) return 0;
  PictureDecoder decoder(*header, source, {.maxPixels = 1u << 16, .maxRowBytes = 1u << 16});
  std::uint64_t rows = 0;
  const PictureSummary summary = decoder.Decode([&](const PictureRow& row) {
    if (row.displayRow >= header->height || row.pixels.size() != header->width) __builtin_trap();
    ++rows;
  });
  if (summary.pixelsDecoded > summary.pixelsNeeded) __builtin_trap();
  if (summary.pixelsDecoded != 0) {
    (void)decoder.Locate(header->width / 2, header->height / 2);
    (void)decoder.Locate(header->width - 1, header->height - 1);
  }
  (void)decoder.PixelsOf(size / 2);
  (void)decoder.PixelsOf(size == 0 ? 0 : size - 1);
  return 0;
}
