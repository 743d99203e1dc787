// The large TGA files the benchmarks run on, generated rather than stored: the worst case for the
// run-length scan (every pixel its own packet), a photo-like run-length image, a sparse
// uncompressed image whose data is a hole, and a developer directory of many entries. Shared by
// the in-process benchmark and the generator behind bench/run.
#pragma once

#include <cstdint>
#include <string>

#include "support/temp_files.h"

namespace zda::bench {

// side x side 8-bit grey, each pixel a run packet of one: 2 bytes a pixel.
zda::test::Bytes OnePixelRunsTga(std::uint16_t side);

// A side x side 24-bit picture encoded as a TGA writer would, row by row: a sky of slow gradients
// with long runs over a textured, noisy foreground of mostly raw packets with short runs between.
// With depth 32 the pixels carry an alpha of 255 that the descriptor's 8 attribute bits announce,
// so that --check decodes them for the rules of the pixels (and warns: the alpha is unused).
zda::test::Bytes PhotoTga(std::uint16_t side, std::uint8_t depth = 24);

// side x side uncompressed 32-bit (4 bytes a pixel): the header, then pixel bytes.
zda::test::Bytes UncompressedTga(std::uint16_t side);

// A small image, a developer field, a directory of entries all pointing at it, and a footer.
zda::test::Bytes DeveloperDirectoryTga(std::uint32_t entries);

void WriteFile(const std::string& path, const zda::test::Bytes& bytes);

// side x side uncompressed 32-bit: an 18-byte header, then a hole as long as the image data.
void WriteSparseTga(const std::string& path, std::uint16_t side);

// The small files of zda-dump --check's benchmark, count of them in subfolders of a thousand: the
// mix of an archive of textures (true colour, colour-mapped and grey TGA files, raw and
// run-length, some with a TGA 2.0 footer, an extension area and a postage stamp; Sun rasters),
// with one file in fifty odd or cut short. The same files on every run.
void WriteSmallFiles(const std::string& directory, std::uint32_t count);

// Large photo-like run-length TGA files of several sizes and the given depth (24 or 32), for the
// same benchmark.
void WriteLargeRleFiles(const std::string& directory, std::uint8_t depth = 24);

}  // namespace zda::bench
