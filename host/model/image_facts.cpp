#include "image_facts.h"

#include <array>
#include <cstring>
#include <memory>

#include "picture.h"
#include "sunraster/sun_raster_layout.h"
#include "tga/tga_layout.h"

namespace zda::dump {

namespace {

// TGA 2.0 is the file that ends in the footer's signature, as the plug-in decides it.
bool EndsInTgaFooter(picture::ByteSource& source) {
  const std::uint64_t size = source.Size();
  if (size < TGA_FOOTER_SIZE) return false;
  std::array<std::uint8_t, TGA_SIGNATURE_SIZE> signature{};
  return source.ReadAt(size - TGA_FOOTER_SIZE + TGA_FOOTER_SIGNATURE_AT, signature) ==
             signature.size() &&
         std::memcmp(signature.data(), TGA_SIGNATURE, signature.size()) == 0;
}

std::string SunTypeName(std::uint32_t type) {
  struct Named {
    std::uint32_t type;
    const char* name;
  };
  static constexpr Named NAMES[] = {
      {RT_OLD, "RT_OLD"},
      {RT_STANDARD, "RT_STANDARD"},
      {RT_BYTE_ENCODED, "RT_BYTE_ENCODED"},
      {RT_FORMAT_RGB, "RT_FORMAT_RGB"},
      {RT_FORMAT_TIFF, "RT_FORMAT_TIFF"},
      {RT_FORMAT_IFF, "RT_FORMAT_IFF"},
      {RT_EXPERIMENTAL, "RT_EXPERIMENTAL"},
  };
  for (const Named& named : NAMES) {
    if (named.type == type) return named.name;
  }
  return "type " + std::to_string(type);
}

}  // namespace

std::optional<ImageFacts> ImageFactsOf(const FileResult& result) {
  const std::unique_ptr<picture::ByteSource> source = PictureSourceOf(result);
  if (!source) return std::nullopt;
  const std::optional<picture::PictureHeader> header = PictureHeaderOf(result, *source);
  if (!header) return std::nullopt;
  ImageFacts facts;
  facts.width = header->width;
  facts.height = header->height;
  if (header->format == picture::PictureFormat::Tga) {
    facts.format = "TGA";
    facts.formatVersion = EndsInTgaFooter(*source) ? "2.0" : "original";
    facts.depth = header->tga.pixelDepth;
    facts.compression = (header->tga.imageType & TGA_TYPE_RLE_BIT) != 0 ? "rle" : "none";
  } else {
    facts.format = "Sun raster";
    facts.formatVersion = SunTypeName(header->sun.type);
    facts.depth = header->sun.depth;
    facts.compression = header->sun.type == RT_BYTE_ENCODED ? "rle" : "none";
  }
  return facts;
}

std::string ImageFactsText(const ImageFacts& facts) {
  return facts.format + " " + facts.formatVersion + ", " + std::to_string(facts.width) + " x " +
         std::to_string(facts.height) + ", " + std::to_string(facts.depth) + " bits, " +
         (facts.compression == "rle" ? "RLE" : "uncompressed");
}

}  // namespace zda::dump
