// A small set of sound files that between them hold every structure the analysers know: the
// seeds of the fuzz targets, the files of the fault sweeps and of the memory checks.
#pragma once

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

// A TGA 2.0 file with every optional part: identification field, colour map, run-length
// colour-mapped image data, two developer fields and their directory, an extension area whose
// scan line table, postage stamp and colour correction table follow it, ten unclaimed bytes and
// the footer.
Bytes FullTga();

// FullTga and simpler files of each kind: uncompressed and run-length TGA with and without a
// footer or trailing bytes, Sun rasters in both byte orders with each colour map type and
// run-length data.
std::vector<SampleFile> SampleFiles();

}  // namespace zda::test
