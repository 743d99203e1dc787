#include "image_facts.h"

#include <array>
#include <cstring>
#include <memory>

#include "block_decoder.h"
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

// The type's name as the format's header file writes it, without the note after it
// ("RT_BYTE_ENCODED(RLE)").
std::string SunTypeName(std::uint32_t type) {
  for (const SunRasterCodeText& named : RASTER_TYPE_TEXTS) {
    if (named.code == type) {
      const std::string_view text = named.text;
      return std::string(text.substr(0, text.find('(')));
    }
  }
  return "type " + std::to_string(type);
}

// The header's numbers as the analysed-data block gives them, and whether the file ends in the
// TGA 2.0 footer: what a file the plug-in analysed whole is, without reading the file again
// (most files of a check are never opened by zda-dump).
struct BlockFacts {
  bool tga = false;
  bool sun = false;
  bool footer = false;
  std::optional<std::uint64_t> width, height, depth, type;
};

BlockFacts FactsOfBlock(std::span<const std::uint8_t> block) {
  BlockFacts facts;
  const auto word = [](auto member) {
    for (const SunRasterWord& each : SUN_RASTER_WORDS) {
      if (each.field == member) return std::string_view(each.name);
    }
    return std::string_view();
  };
  const struct {
    std::string_view tga, sun;
    std::optional<std::uint64_t> BlockFacts::*slot;
  } fields[] = {
      {tga_names::IMAGE_WIDTH, word(&SunRasterHeader::width), &BlockFacts::width},
      {tga_names::IMAGE_HEIGHT, word(&SunRasterHeader::height), &BlockFacts::height},
      {tga_names::PIXEL_DEPTH, word(&SunRasterHeader::depth), &BlockFacts::depth},
      {tga_names::IMAGE_TYPE, word(&SunRasterHeader::type), &BlockFacts::type},
  };
  (void)WalkBlock(block, [&](const Item& item, int) {
    if (item.levelMark) return;
    const std::string_view name = NameInBlock(block, item);
    if (item.level == 1 && name == tga_names::FILE_HEADER) facts.tga = true;
    if (item.level == 1 && name == tga_names::FILE_FOOTER) facts.footer = true;
    if (item.level != LEVEL_FIELD || !item.value) return;
    if (name == word(&SunRasterHeader::magic)) facts.sun = true;
    for (const auto& field : fields) {
      if (name != (facts.tga ? field.tga : field.sun) || facts.*field.slot) continue;
      facts.*field.slot = ValueNumber(*item.value);
    }
  });
  return facts;
}

std::optional<ImageFacts> ImageFactsOfBlock(const FileResult& result) {
  const BlockFacts facts = FactsOfBlock(ShownBlock(result));
  if ((!facts.tga && !facts.sun) || !facts.width || !facts.height || !facts.depth || !facts.type) {
    return std::nullopt;
  }
  ImageFacts image;
  image.width = static_cast<std::uint32_t>(*facts.width);
  image.height = static_cast<std::uint32_t>(*facts.height);
  image.depth = static_cast<std::uint32_t>(*facts.depth);
  if (facts.tga) {
    image.format = "TGA";
    image.formatVersion = facts.footer ? "2.0" : "original";
    image.compression = (*facts.type & TGA_TYPE_RLE_BIT) != 0 ? "rle" : "none";
  } else {
    image.format = "Sun raster";
    image.formatVersion = SunTypeName(static_cast<std::uint32_t>(*facts.type));
    image.compression = *facts.type == RT_BYTE_ENCODED ? "rle" : "none";
  }
  return image;
}

}  // namespace

std::optional<ImageFacts> ImageFactsOf(const FileResult& result) {
  if (result.Succeeded()) return ImageFactsOfBlock(result);
  // A failure's block may end before the footer: the file itself says what it is, when the items
  // read before the failure hold the whole header.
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
