// Builds TGA and Sun raster files of every kind the decoder reads, small and with odd widths, with
// pixels that form both runs and stretches of differing values, so that run-length files hold
// both kinds of packet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zda::picture::testing {

struct TgaFile {
  std::uint8_t type = 2;
  std::uint8_t depth = 24;
  std::uint8_t entrySize = 0;  // colour-mapped types only
  std::uint16_t firstEntry = 0;
  std::uint16_t mapLength = 0;
  std::uint8_t descriptor = 0;
  std::uint16_t width = 7;
  std::uint16_t height = 5;
  int attributesType = -1;  // an extension area and footer saying so, when 0 or more
  std::uint8_t idLength = 0;
  bool packetsCrossRows = false;
};

struct SunFile {
  std::uint32_t type = 1;
  std::uint32_t depth = 8;
  bool equalRgbMap = false;
  bool littleEndian = false;
  std::uint32_t width = 7;
  std::uint32_t height = 5;
};

// The stored bytes of each pixel (the pixel values before any run-length coding), row by row in
// the file's order.
[[nodiscard]] std::vector<std::uint8_t> TgaPixels(const TgaFile& file);
[[nodiscard]] std::vector<std::uint8_t> MakeTga(const TgaFile& file);
[[nodiscard]] std::vector<std::uint8_t> MakeSun(const SunFile& file);

struct NamedFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
// Every combination the decoder covers, named by what each holds.
[[nodiscard]] std::vector<NamedFile> GeneratedSet();

}  // namespace zda::picture::testing
