// Writes the files that the Windows plug-in analyses under wine, the list of their names, and
// what the Linux plug-in makes of each one: the expectation the Windows host's own account must
// equal byte for byte. Usage: zda_parity_files OUT_DIR (files go to OUT_DIR/files, the list to
// OUT_DIR/cases.txt, the Linux account to OUT_DIR/linux.txt).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "parity/analysis_outcome.h"
#include "plugin/exports.h"
#include "support/sun_raster_builder.h"
#include "support/temp_files.h"

namespace zda::parity {
namespace {

using test::Bytes;
using test::RasterOrder;
using test::SunRasterFields;

struct ParityFile {
  std::string name;  // relative to the root, '/' between folders
  Bytes bytes;
};

SunRasterFields Fields(std::uint32_t type, std::uint32_t depth, std::uint32_t width,
                       std::uint32_t height, std::uint32_t mapType, std::uint32_t mapLength) {
  SunRasterFields fields;
  fields.type = type;
  fields.depth = depth;
  fields.width = width;
  fields.height = height;
  fields.mapType = mapType;
  fields.mapLength = mapLength;
  return fields;
}

Bytes Cut(Bytes bytes, std::size_t length) {
  bytes.resize(length);
  return bytes;
}

// A 2 x 2 true-colour TGA without footer.
Bytes SmallTga() {
  Bytes out;
  out.push_back(0);              // ID length
  out.push_back(0);              // colour map type: none
  out.push_back(2);              // image type: uncompressed true-colour
  test::PutFill(out, 5);         // colour map specification, unused
  test::PutU16LE(out, 0);        // X origin
  test::PutU16LE(out, 0);        // Y origin
  test::PutU16LE(out, 2);        // width
  test::PutU16LE(out, 2);        // height
  out.push_back(24);             // pixel depth
  out.push_back(0);              // image descriptor: bottom-left origin, no alpha
  test::PutFill(out, 12, 0x40);  // four BGR pixels
  return out;
}

std::vector<ParityFile> ParityFiles() {
  const SunRasterFields paletted = test::PalettedRasterFields();
  const Bytes palettedBig = BuildSunRaster(paletted, RasterOrder::BIG, 896);
  SunRasterFields imageTooLong = paletted;
  imageTooLong.length = 129;
  SunRasterFields rle = Fields(2, 24, 4, 2, 0, 0);
  rle.length = 10;
  return {
      {"ras/paletted_big.ras", palettedBig},
      {"ras/paletted_little.ras", BuildSunRaster(paletted, RasterOrder::LITTLE, 896)},
      {"ras/one_bit.ras", BuildSunRaster(Fields(1, 1, 10, 3, 0, 0), RasterOrder::BIG, 6)},
      {"ras/rle_true_colour.ras", BuildSunRaster(rle, RasterOrder::LITTLE, 10)},
      {"ras/raw_map.ras", BuildSunRaster(Fields(1, 8, 2, 2, 2, 9), RasterOrder::BIG, 16)},
      {"ras/trailing.ras", BuildSunRaster(paletted, RasterOrder::BIG, 903)},
      {"ras/short_header.ras", Cut(palettedBig, 31)},
      {"ras/image_too_long.ras", BuildSunRaster(imageTooLong, RasterOrder::BIG, 896)},
      // The signature decides before the name does.
      {"ras/sun raster named.tga", BuildSunRaster(paletted, RasterOrder::LITTLE, 896)},
      // A directory name with a '.' gives the files inside it no extension.
      {"dir.tga/image", SmallTga()},
      {"dir.tga/raster", palettedBig},
      {"tga/IMAGE.TGA", SmallTga()},
      {"tga/small.tga", SmallTga()},
      {"tga/three.tga", Cut(SmallTga(), 3)},
      {"tga/small.tga.bak", SmallTga()},
      {"other/empty.tga", {}},
      {"other/notes.txt", {'n', 'o', 't', 'e', 's', '\r', '\n'}},
      {"other/noextension", SmallTga()},
  };
}

bool WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int WriteParityFiles(const std::filesystem::path& outDir) {
  const std::filesystem::path root = outDir / "files";
  std::filesystem::remove_all(root);
  std::string caseList;
  for (const ParityFile& file : ParityFiles()) {
    const std::filesystem::path path = root / file.name;
    std::filesystem::create_directories(path.parent_path());
    if (!WriteFile(path, std::string(file.bytes.begin(), file.bytes.end()))) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    caseList += file.name + "\n";
  }
  const AnalysisCalls calls = {ZDA_GetHeadAnalyzedData, ZDA_GetLastErrMsg, ZDA_IsSupported,
                               ZDA_SetLanguage};
  if (!WriteFile(outDir / CASE_LIST_NAME, caseList) ||
      !WriteFile(outDir / "linux.txt", DescribeCaseList(calls, caseList, root.string(), '/'))) {
    std::fprintf(stderr, "cannot write into %s\n", outDir.c_str());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zda::parity

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  return zda::parity::WriteParityFiles(argv[1]);
}
