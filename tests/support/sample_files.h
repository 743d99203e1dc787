// A small set of sound files that between them hold every structure the analysers know: the
// seeds of the fuzz targets, the files of the fault sweeps and of the memory checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "support/temp_files.h"

namespace zda::test {

struct SampleFile {
  std::string name;  // with the extension that selects its analyser
  Bytes bytes;
};

// Test parameters print as their names.
inline void PrintTo(const SampleFile& sample, std::ostream* out) {
  *out << sample.name;
}

// A 4 x 2 TGA 2.0 file with every optional part: identification field "ZDA-1", colour map,
// run-length colour-mapped image data, two developer fields and their directory, an extension
// area whose scan line table, postage stamp and colour correction table follow it, ten bytes of
// "Unkown Data" and the footer. gap bytes that no item covers lie between the image data, which
// ends at FULL_TGA_IMAGE_END, and the first developer field.
inline constexpr std::uint32_t FULL_TGA_IMAGE_END = 43;
Bytes FullTga(std::size_t gap = 0);

// FullTga and simpler files of each kind: uncompressed and run-length TGA with and without a
// footer or trailing bytes, Sun rasters in both byte orders with each colour map type and
// run-length data.
std::vector<SampleFile> SampleFiles();

}  // namespace zda::test
