/*
 * Reads the fixed-size header field by field, writing an item for each field as it goes and
 * keeping the values in a TgaHeader for the steps that measure what follows. One FieldCursor
 * carries the stream, the file and the first failure through a single chain of calls, which stops
 * at the first that returns false. The Describe functions add readable text to the field just
 * written.
 */
#include <cstdio>
#include <iterator>

#include "stream/item_records.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {
namespace {

// The deepest base level the step accepts: the header writes its groups one level below its base,
// and no group may reach LEVEL_FIELD.
constexpr int TGA_MAX_HEADER_LEVEL = 12;

bool DescribeColorMapType(FieldCursor& field, std::uint8_t colorMapType) noexcept {
  const char* text = colorMapType == 0   ? tga_texts::NO_COLOR_MAP
                     : colorMapType == 1 ? tga_texts::COLOR_MAP
                                         : nullptr;
  // A value other than 0 or 1, such as 2, gets no description but does not stop the header from
  // being read.
  if (text == nullptr) return true;
  return field.Written(EmitDescription(field.stream(), text), tga_names::COLOR_MAP_TYPE);
}

}  // namespace

Result<std::uint32_t> ReadTgaHeader(AnalyzerContext& context, InputFile& file, int level,
                                    std::uint32_t& remaining, TgaHeader& header) noexcept {
  namespace n = tga_names;
  if (level > TGA_MAX_HEADER_LEVEL)
    return LevelTooDeep(n::FILE_HEADER, level, TGA_MAX_HEADER_LEVEL);
  const auto at = static_cast<std::uint64_t>(file.Tell());
  if (remaining < TGA_HEADER_SIZE) {
    // The reason carries the end of the file as its value: with 10 bytes left at position 0,
    // offset is 0 and the value is 10.
    return PluginFailure(PLUGIN_ERR_TGA_HEADER,
                         Reason{.id = ReasonId::LARGER_THAN_FILE,
                                .structure = n::FILE_HEADER,
                                .offset = at,
                                .size = TGA_HEADER_SIZE,
                                .values = {static_cast<std::int64_t>(at + remaining)}});
  }
  // Taken off before the fields are read, so remaining is already lower when a later read or write
  // fails.
  remaining -= TGA_HEADER_SIZE;

  FieldCursor field(context, file, PLUGIN_ERR_TGA_HEADER, n::FILE_HEADER);
  constexpr int WORD = VALUE_KIND_WORD;
  // Cleared first, so fields that a failed read never reaches are 0 rather than left from earlier
  // use.
  header = TgaHeader{};
  // The order of the calls is the order of the fields in the file and of the items in the stream.
  // Each description has to follow its own field directly, since it is written without a name or
  // position.
  const bool read =
      field.Group(n::FILE_HEADER, level, TGA_HEADER_SIZE) &&
      field.Byte(n::ID_LENGTH, &header.idLength) &&
      field.Byte(n::COLOR_MAP_TYPE, &header.colorMapType) &&
      DescribeColorMapType(field, header.colorMapType) &&
      field.Byte(n::IMAGE_TYPE, &header.imageType) && DescribeImageType(field, header.imageType) &&
      field.Group(n::COLOR_MAP_SPECIFICATION, level + 1, TGA_COLOR_MAP_SPECIFICATION_SIZE) &&
      field.Word(n::FIRST_ENTRY_INDEX, WORD, &header.firstEntryIndex) &&
      field.SignedWord(n::COLOR_MAP_LENGTH, WORD, &header.colorMapLength) &&
      field.Byte(n::COLOR_MAP_ENTRY_SIZE, &header.colorMapEntrySize) &&
      field.Group(n::IMAGE_SPECIFICATION, level + 1, TGA_IMAGE_SPECIFICATION_SIZE) &&
      field.Word(n::X_ORIGIN, WORD, &header.xOrigin) &&
      field.Word(n::Y_ORIGIN, WORD, &header.yOrigin) &&
      field.SignedWord(n::IMAGE_WIDTH, WORD, &header.width) &&
      field.SignedWord(n::IMAGE_HEIGHT, WORD, &header.height) &&
      field.Byte(n::PIXEL_DEPTH, &header.pixelDepth) &&
      field.Byte(n::IMAGE_DESCRIPTOR, &header.imageDescriptor) &&
      DescribeImageDescriptor(field, header.imageDescriptor);
  // Every false in the chain must come with a failure stored in the cursor, because that is what
  // is returned here.
  if (!read) return field.status().failure();
  return TGA_HEADER_SIZE;
}

bool DescribeImageType(FieldCursor& field, std::uint8_t imageType) noexcept {
  for (const tga_texts::ImageTypeText& entry : tga_texts::IMAGE_TYPES) {
    if (entry.imageType == imageType) {
      return field.Written(EmitDescription(field.stream(), entry.text), tga_names::IMAGE_TYPE);
    }
  }
  // A type missing from the table is no error; the answer is then whether the cursor is still
  // without a failure.
  return field.ok();
}

bool DescribeImageDescriptor(FieldCursor& field, std::uint8_t descriptor) noexcept {
  const char* item = tga_names::IMAGE_DESCRIPTOR;
  char attributeBits[64];
  std::snprintf(attributeBits, sizeof attributeBits, tga_texts::ATTRIBUTE_BITS_FORMAT,
                descriptor & TGA_DESCRIPTOR_ATTRIBUTE_BITS);
  const char* origin = (descriptor & TGA_DESCRIPTOR_TOP_ORIGIN) != 0 ? tga_texts::ORIGIN_UPPER_LEFT
                                                                     : tga_texts::ORIGIN_LOWER_LEFT;
  if (!field.Written(EmitDetail(field.stream(), attributeBits), item) ||
      !field.Written(EmitDetail(field.stream(), origin), item)) {
    return false;
  }
  // The shift leaves just the top bits of the byte, so no mask is needed. An index beyond the
  // table adds no text, and the two details already written stand.
  const unsigned interleaving = descriptor >> TGA_DESCRIPTOR_INTERLEAVE_SHIFT;
  if (interleaving >= std::size(tga_texts::INTERLEAVING)) return true;
  return field.Written(EmitDetail(field.stream(), tga_texts::INTERLEAVING[interleaving]), item);
}

}  // namespace zda
