// Writes the files that the Windows plug-in analyses under wine, the list of their names, and
// what the Linux plug-in makes of each one: the expectation the Windows host's own account must
// equal byte for byte. Usage: zda_parity_files OUT_DIR [NAME=FOLDER...] (files go to
// OUT_DIR/files, the list to OUT_DIR/cases.txt, the Linux account to OUT_DIR/linux.txt). Besides
// the files built here, every file under each FOLDER that exists (the samples, a corpus of real
// files) is copied to files/NAME/.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "parity/analysis_outcome.h"
#include "plugin/exports.h"
#include "support/sun_raster_builder.h"
#include "support/temp_files.h"
#include "support/tga_builder.h"

namespace zda::parity {
namespace {

using test::Bytes;
using test::RasterOrder;
using test::SunRasterFields;

struct ParityFile {
  std::string name;  // relative to the root, '/' between folders
  Bytes bytes;
};

// Bytes written at an offset of a sparse file.
struct Piece {
  std::uint64_t offset;
  Bytes bytes;
};

// A file of size bytes that holds only its head and its pieces; the rest takes no disk space.
// (A small file is its head alone.)
struct SparseFile {
  std::string name;
  Bytes head;
  std::uint64_t size;
  std::vector<Piece> pieces;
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
  test::TgaBuilder tga(test::TrueColorHeader(2, 2));
  tga.Append(test::UncompressedPixels(test::TrueColorHeader(2, 2)));
  return tga.bytes();
}

// 8 pixels in a run packet of 5 and a raw packet of 3; cut short when complete is false.
Bytes RunLengthTga(bool complete) {
  test::TgaBuilder tga(test::RleTrueColorHeader(4, 2));
  Bytes packets;
  test::PutRunPacket(packets, 5, {0x10, 0x20, 0x30});
  test::PutRawPacket(packets, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  if (!complete) packets.resize(packets.size() - 4);
  tga.Append(packets);
  return tga.bytes();
}

// A colour-mapped image with an identification field and a 4-entry 24-bit colour map.
Bytes ColourMappedTga() {
  test::TgaHeaderFields header;
  header.idLength = 5;
  header.colorMapType = 1;
  header.imageType = 1;
  header.colorMapLength = 4;
  header.colorMapEntrySize = 24;
  header.width = 2;
  header.height = 2;
  header.pixelDepth = 8;
  test::TgaBuilder tga(header);
  tga.Append({'p', 'h', 'o', 't', 'o'});
  tga.AppendFill(12, 0x80);
  tga.Append({0, 1, 2, 3});
  return tga.bytes();
}

// Every part of a TGA 2.0 file, in the order the format gives them: image, two developer fields
// and their directory, the extension area, the scan line table, the postage stamp, the colour
// correction table, and the footer that points at both areas.
Bytes CompleteTga() {
  const test::TgaHeaderFields header = test::TrueColorHeader(2, 2, 32);
  test::TgaBuilder tga(header);
  tga.Append(test::UncompressedPixels(header));
  const std::uint32_t firstField = tga.AppendFill(6, 0xD1);
  const std::uint32_t secondField = tga.AppendFill(3, 0xD2);
  const std::uint32_t directory =
      tga.AppendDeveloperDirectory({{0x8001, firstField, 6}, {0x8002, secondField, 3}});
  const Bytes scanLineTable(4 * header.height, 0);            // one 32-bit offset per row
  const Bytes postageStamp = {1, 1, 0x11, 0x22, 0x33, 0x44};  // 1 x 1 pixels, then the pixel
  const Bytes colorCorrectionTable(2048, 0x10);
  test::TgaExtensionFields area;
  area.authorName = "\x83\x65\x83\x58\x83\x67";  // テスト in code page 932
  area.authorComments = "parity of the Windows and Linux builds";
  area.dateTimeStamp = {12, 17, 2026, 2, 30, 5};
  area.jobName = "wine";
  area.jobTime = {1, 2, 3};
  area.softwareId = "zda_parity_files";
  area.softwareVersionNumber = 101;
  area.softwareVersionLetter = 'b';
  area.keyColor = {0xFF, 0x00, 0x80, 0x40};
  area.pixelAspectX = 1;
  area.pixelAspectY = 1;
  area.gammaNumerator = 22;
  area.gammaDenominator = 10;
  area.scanLineOffset = tga.Size() + test::TGA_EXTENSION_AREA_BYTES;
  area.postageStampOffset = area.scanLineOffset + static_cast<std::uint32_t>(scanLineTable.size());
  area.colorCorrectionOffset =
      area.postageStampOffset + static_cast<std::uint32_t>(postageStamp.size());
  area.attributesType = 3;
  const std::uint32_t extension = tga.AppendExtensionArea(area);
  tga.Append(scanLineTable);
  tga.Append(postageStamp);
  tga.Append(colorCorrectionTable);
  tga.AppendFooter(extension, directory);
  return tga.bytes();
}

Bytes Append(Bytes bytes, std::size_t count, std::uint8_t value) {
  bytes.insert(bytes.end(), count, value);
  return bytes;
}

// ---- Files past 2 GiB, sparse ----
// Their sizes and offsets do not fit a signed 32-bit number, and near 4 GiB an offset plus a size
// only just fits an unsigned one: a 32-bit build that computed with long, int or size_t where the
// 64-bit build does not would give other blocks than the Linux build.
constexpr std::uint64_t TWO_GIB_AND_10 = (std::uint64_t{1} << 31) + 10;
constexpr std::uint64_t FOUR_GIB_LESS_1 = (std::uint64_t{1} << 32) - 1;

// A TGA 2.0 file of the given size laid out as CompleteTga is, the image at the start and the
// rest at the end: the footer ends the file, and one developer field lies half-way. For the
// larger file every offset the footer, the directory and the extension area hold is past 2 GiB.
// The bytes in between belong to no structure.
SparseFile LargeTga(const std::string& name, std::uint64_t size) {
  const test::TgaHeaderFields header = test::TrueColorHeader(2, 2, 32);
  test::TgaBuilder start(header);
  start.Append(test::UncompressedPixels(header));
  const auto firstField = static_cast<std::uint32_t>(size / 2);
  const Bytes scanLineTable(4 * header.height, 0);
  const Bytes postageStamp = {1, 1, 0x11, 0x22, 0x33, 0x44};  // 1 x 1 pixels, then the pixel
  const Bytes colorCorrectionTable(2048, 0x10);
  const std::uint32_t tailBytes =
      3 + 2 + 2 * test::TGA_DEVELOPER_ENTRY_BYTES + test::TGA_EXTENSION_AREA_BYTES +
      static_cast<std::uint32_t>(scanLineTable.size() + postageStamp.size() +
                                 colorCorrectionTable.size()) +
      test::TGA_FOOTER_BYTES;
  // 4 GiB less one at most: the last offset and the file's end fit 32 bits.
  const auto secondField = static_cast<std::uint32_t>(size - tailBytes);
  const std::uint32_t directory = secondField + 3;
  const std::uint32_t extension = directory + 2 + 2 * test::TGA_DEVELOPER_ENTRY_BYTES;

  test::TgaExtensionFields area;
  area.authorName = "large";
  area.softwareId = "zda_parity_files";
  area.scanLineOffset = extension + test::TGA_EXTENSION_AREA_BYTES;
  area.postageStampOffset = area.scanLineOffset + static_cast<std::uint32_t>(scanLineTable.size());
  area.colorCorrectionOffset =
      area.postageStampOffset + static_cast<std::uint32_t>(postageStamp.size());
  area.attributesType = 3;
  Bytes tail(3, 0xD2);
  test::PutTgaDeveloperDirectory(tail, {{0x8001, firstField, 6}, {0x8002, secondField, 3}});
  test::PutTgaExtensionArea(tail, area);
  tail.insert(tail.end(), scanLineTable.begin(), scanLineTable.end());
  tail.insert(tail.end(), postageStamp.begin(), postageStamp.end());
  tail.insert(tail.end(), colorCorrectionTable.begin(), colorCorrectionTable.end());
  test::PutTgaFooter(tail, extension, directory);
  return {name, start.bytes(), size, {{firstField, Bytes(6, 0xD1)}, {secondField, tail}}};
}

// A Sun raster file of the given size: the header, a colour map when mapLength is not 0, image
// data as the words describe it, and trailing bytes up to the size.
SparseFile LargeSunRaster(const std::string& name, const SunRasterFields& fields, RasterOrder order,
                          std::uint64_t size) {
  return {name, BuildSunRaster(fields, order, fields.mapLength), size, {}};
}

std::vector<SparseFile> LargeFiles() {
  // 32768 x 65535 bytes: just under 2 GiB, from the dimensions, as the Length word is negative
  // as a signed word. The trailing bytes cross 2 GiB.
  SunRasterFields belowTwoGib = Fields(1, 8, 32768, 65535, 1, 768);
  belowTwoGib.length = 0x80000000u;
  // 16384 x 65535 pixels of 4 bytes: 4 GiB less 64 KiB, with no Length word.
  const SunRasterFields belowFourGib = Fields(1, 32, 16384, 65535, 0, 0);
  return {
      LargeTga("large/2_gib_and_10.tga", TWO_GIB_AND_10),
      LargeTga("large/4_gib_less_1.tga", FOUR_GIB_LESS_1),
      LargeSunRaster("large/2_gib_and_10.ras", belowTwoGib, RasterOrder::LITTLE, TWO_GIB_AND_10),
      LargeSunRaster("large/4_gib_less_1.ras", belowFourGib, RasterOrder::BIG, FOUR_GIB_LESS_1),
  };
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
      {"tga/run_length.tga", RunLengthTga(true)},
      {"tga/run_length_cut.tga", RunLengthTga(false)},
      {"tga/colour_mapped.tga", ColourMappedTga()},
      {"tga/complete.tga", CompleteTga()},
      {"tga/trailing.tga", Append(SmallTga(), 5, 0xEE)},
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

// Every generated file: the small ones, then the large ones.
std::vector<SparseFile> GeneratedFiles() {
  std::vector<SparseFile> files;
  for (ParityFile& file : ParityFiles()) {
    const std::uint64_t size = file.bytes.size();
    files.push_back({std::move(file.name), std::move(file.bytes), size, {}});
  }
  for (SparseFile& file : LargeFiles()) files.push_back(std::move(file));
  return files;
}

bool WriteSparseFile(const std::filesystem::path& path, const SparseFile& file) {
  if (!WriteFile(path, std::string(file.head.begin(), file.head.end()))) return false;
  if (file.size == file.head.size()) return true;
  std::error_code error;
  std::filesystem::resize_file(path, file.size, error);  // the new bytes take no disk space
  if (error) return false;
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  for (const Piece& piece : file.pieces) {
    out.seekp(static_cast<std::streamoff>(piece.offset));
    out.write(reinterpret_cast<const char*>(piece.bytes.data()),
              static_cast<std::streamsize>(piece.bytes.size()));
  }
  return static_cast<bool>(out);
}

// Every file under folder, by its name relative to the folder, in name order.
std::vector<std::string> FilesUnder(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      names.push_back(entry.path().lexically_relative(folder).generic_string());
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The files of each NAME=FOLDER argument whose folder exists, copied under NAME; false when an
// argument has no name or a copy fails.
bool CopyFolders(const std::vector<std::string>& arguments, const std::filesystem::path& root,
                 std::string& caseList) {
  for (const std::string& argument : arguments) {
    const std::size_t equals = argument.find('=');
    if (equals == 0 || equals == std::string::npos) {
      std::fprintf(stderr, "not NAME=FOLDER: %s\n", argument.c_str());
      return false;
    }
    const std::string name = argument.substr(0, equals);
    const std::filesystem::path folder = argument.substr(equals + 1);
    if (!std::filesystem::is_directory(folder)) continue;
    for (const std::string& file : FilesUnder(folder)) {
      const std::filesystem::path path = root / name / file;
      std::error_code error;
      std::filesystem::create_directories(path.parent_path(), error);
      std::filesystem::copy_file(folder / file, path, error);
      if (error) {
        std::fprintf(stderr, "cannot copy %s: %s\n", (folder / file).c_str(),
                     error.message().c_str());
        return false;
      }
      caseList += name + "/" + file + "\n";
    }
  }
  return true;
}

int WriteParityFiles(const std::filesystem::path& outDir, const std::vector<std::string>& folders) {
  const std::filesystem::path root = outDir / "files";
  std::filesystem::remove_all(root);
  std::string caseList;
  for (const SparseFile& file : GeneratedFiles()) {
    const std::filesystem::path path = root / file.name;
    std::filesystem::create_directories(path.parent_path());
    if (!WriteSparseFile(path, file)) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
    caseList += file.name + "\n";
  }
  if (!CopyFolders(folders, root, caseList)) return 1;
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
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR [NAME=FOLDER...]\n", argv[0]);
    return 2;
  }
  return zda::parity::WriteParityFiles(argv[1], {argv + 2, argv + argc});
}
