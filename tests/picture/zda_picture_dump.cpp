// zda-picture-dump FILE: the decoder's picture on stdout as raw RGBA in screen order, after a line
// "WIDTH HEIGHT". zda-picture-dump --stb FILE: the same from stb_image, for the comparison with
// the other readers. Exit status 2 when the reader does not read the file.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_TGA
#include <stb/stb_image.h>

#include "host/picture/picture_decoder.h"

namespace {

int DumpOurs(const char* path) {
  const auto source = zda::picture::FileSource::Open(path);
  if (!source) return 2;
  const auto header = zda::picture::ReadPictureHeader(*source);
  if (!header) return 2;
  zda::picture::PictureDecoder decoder(*header, *source);
  std::vector<zda::picture::Rgba> picture(std::size_t{header->width} * header->height);
  const auto summary = decoder.Decode([&](const zda::picture::PictureRow& row) {
    std::memcpy(&picture[std::size_t{row.displayRow} * header->width], row.pixels.data(),
                row.pixels.size_bytes());
  });
  if (summary.stop.reason == zda::picture::StopReason::NotDecoded ||
      summary.stop.reason == zda::picture::StopReason::OverLimits) {
    std::fprintf(stderr, "%s\n", summary.stop.detail);
    return 2;
  }
  // For the comparison script: how decoding ended and how many indices fell outside the map.
  std::fprintf(stderr, "stop=%d outside=%llu offset=%llu row=%u column=%u %s\n",
               static_cast<int>(summary.stop.reason),
               static_cast<unsigned long long>(summary.outsideMap.count),
               static_cast<unsigned long long>(summary.stop.offset), summary.stop.storedRow,
               summary.stop.column, summary.stop.detail);
  std::printf("%u %u\n", header->width, header->height);
  std::fwrite(picture.data(), sizeof(zda::picture::Rgba), picture.size(), stdout);
  return 0;
}

int DumpStb(const char* path) {
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(path, &width, &height, &channels, 4);
  if (pixels == nullptr) return 2;
  std::printf("%d %d\n", width, height);
  std::fwrite(pixels, 4, std::size_t(width) * std::size_t(height), stdout);
  stbi_image_free(pixels);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--stb") == 0) return DumpStb(argv[2]);
  if (argc == 2) return DumpOurs(argv[1]);
  std::fprintf(stderr, "usage: zda-picture-dump [--stb] FILE\n");
  return 2;
}
