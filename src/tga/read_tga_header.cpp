#include <cstdio>
#include <iterator>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

namespace zda {
namespace {

// The deepest base level the step accepts: the header writes its groups one level below its base,
// and no group may reach LEVEL_FIELD.
constexpr int TGA_MAX_HEADER_LEVEL = 12;

// Writes a group item at the current position; its fields follow it.
bool EmitGroup(SFStream& stream, const InputFile& file, const char* name, int level,
               std::uint32_t size) noexcept {
  return EmitItem(stream, name, level, static_cast<std::uint32_t>(file.Tell()), size, nullptr,
                  VALUE_KIND_INTEGER) > 0;
}

bool DescribeColorMapType(SFStream& stream, std::uint8_t colorMapType) noexcept {
  if (colorMapType == 0) return EmitDescription(stream, tga_texts::NO_COLOR_MAP) > 0;
  if (colorMapType == 1) return EmitDescription(stream, tga_texts::COLOR_MAP) > 0;
  return true;
}

}  // namespace

std::int64_t AnalyzerContext::ReadTgaHeader(InputFile* file, int level, std::uint32_t* remaining,
                                            TgaHeader* header) noexcept {
  if (file == nullptr || remaining == nullptr || header == nullptr) {
    SetPluginError(PLUGIN_ERR_ARGUMENT);
    return -1;
  }
  if (level > TGA_MAX_HEADER_LEVEL) {
    SetPluginError(PLUGIN_ERR_LEVEL);
    return -1;
  }
  if (*remaining < TGA_HEADER_SIZE) {
    SetPluginError(PLUGIN_ERR_TGA_HEADER);
    return -1;
  }
  *remaining -= TGA_HEADER_SIZE;

  SFStream& out = *stream;
  InputFile& in = *file;
  FieldCursor field(out, in, PLUGIN_ERR_TGA_HEADER);
  constexpr int WORD = VALUE_KIND_WORD;
  *header = TgaHeader{};
  namespace n = tga_names;
  const bool read =
      EmitGroup(out, in, n::FILE_HEADER, level, TGA_HEADER_SIZE) &&
      field.Byte(n::ID_LENGTH, &header->idLength) &&
      field.Byte(n::COLOR_MAP_TYPE, &header->colorMapType) &&
      DescribeColorMapType(out, header->colorMapType) &&
      field.Byte(n::IMAGE_TYPE, &header->imageType) && DescribeImageType(header->imageType) != 0 &&
      EmitGroup(out, in, n::COLOR_MAP_SPECIFICATION, level + 1, TGA_COLOR_MAP_SPECIFICATION_SIZE) &&
      field.Word(n::FIRST_ENTRY_INDEX, WORD, &header->firstEntryIndex) &&
      field.SignedWord(n::COLOR_MAP_LENGTH, WORD, &header->colorMapLength) &&
      field.Byte(n::COLOR_MAP_ENTRY_SIZE, &header->colorMapEntrySize) &&
      EmitGroup(out, in, n::IMAGE_SPECIFICATION, level + 1, TGA_IMAGE_SPECIFICATION_SIZE) &&
      field.Word(n::X_ORIGIN, WORD, &header->xOrigin) &&
      field.Word(n::Y_ORIGIN, WORD, &header->yOrigin) &&
      field.SignedWord(n::IMAGE_WIDTH, WORD, &header->width) &&
      field.SignedWord(n::IMAGE_HEIGHT, WORD, &header->height) &&
      field.Byte(n::PIXEL_DEPTH, &header->pixelDepth) &&
      field.Byte(n::IMAGE_DESCRIPTOR, &header->imageDescriptor) &&
      DescribeImageDescriptor(header->imageDescriptor) != 0;
  return read ? std::int64_t{TGA_HEADER_SIZE} : -1;
}

int AnalyzerContext::DescribeImageType(std::uint8_t imageType) noexcept {
  for (const tga_texts::ImageTypeText& entry : tga_texts::IMAGE_TYPES) {
    if (entry.imageType == imageType) return EmitDescription(*stream, entry.text) > 0 ? 1 : 0;
  }
  return 1;
}

int AnalyzerContext::DescribeImageDescriptor(std::uint8_t descriptor) noexcept {
  char attributeBits[64];
  std::snprintf(attributeBits, sizeof attributeBits, tga_texts::ATTRIBUTE_BITS_FORMAT,
                descriptor & TGA_DESCRIPTOR_ATTRIBUTE_BITS);
  if (EmitDetail(*stream, attributeBits) <= 0) return 0;
  const char* origin = (descriptor & TGA_DESCRIPTOR_TOP_ORIGIN) != 0 ? tga_texts::ORIGIN_UPPER_LEFT
                                                                     : tga_texts::ORIGIN_LOWER_LEFT;
  if (EmitDetail(*stream, origin) <= 0) return 0;
  const unsigned interleaving = descriptor >> TGA_DESCRIPTOR_INTERLEAVE_SHIFT;
  if (interleaving < std::size(tga_texts::INTERLEAVING)) {
    if (EmitDetail(*stream, tga_texts::INTERLEAVING[interleaving]) <= 0) return 0;
  }
  return 1;
}

}  // namespace zda
