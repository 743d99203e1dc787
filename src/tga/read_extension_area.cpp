#include <cstdio>

#include "stream/item_records.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {
namespace {

// The deepest base level the step accepts: the extension area writes only at its base level, and
// no group may reach LEVEL_FIELD.
constexpr int TGA_MAX_EXTENSION_LEVEL = 13;

// The version number times 100 and its letter, shown as a text such as 0x019a,0x62(4.10b); the
// item is written record by record because its value is the text, not the 3 bytes.
bool ReadSoftwareVersion(FieldCursor& field) noexcept {
  namespace n = tga_names;
  std::uint16_t number = 0;
  std::uint8_t letter = 0;
  if (!field.ReadWord(n::SOFTWARE_VERSION, &number) ||
      !field.ReadByte(n::SOFTWARE_VERSION, &letter)) {
    return false;
  }
  const char letterText[2] = {static_cast<char>(letter), '\0'};
  char text[64];
  const unsigned whole = number / 100U;
  const unsigned hundredths = number % 100U;
  const int length =
      std::snprintf(text, sizeof text, tga_texts::SOFTWARE_VERSION_FORMAT, unsigned{number},
                    unsigned{letter}, whole, hundredths, letterText);
  SFStream& stream = field.stream();
  const char* item = n::SOFTWARE_VERSION;
  return field.Written(EmitName(stream, item, LEVEL_FIELD), item) &&
         field.Written(EmitOffset(stream, field.FieldOffset(TGA_SOFTWARE_VERSION_SIZE)), item) &&
         field.Written(EmitSize(stream, TGA_SOFTWARE_VERSION_SIZE), item) &&
         field.Written(EmitValue(stream, static_cast<std::uint32_t>(length), text, VALUE_KIND_TEXT),
                       item);
}

// A table runs from its offset to where the next structure starts. Offsets are 32-bit file
// offsets, so their difference is taken in 64 bits: tables more than 2 GiB apart are measured,
// and a table that would end before it starts is refused.
bool SkipTable(FieldCursor& field, const char* name, std::uint32_t offset,
               std::uint32_t next) noexcept {
  if (!field.SeekTo(offset, name)) return false;
  const std::int64_t size = std::int64_t{next} - offset;
  if (size < 0) {
    return field.Fail(
        PluginFailure(PLUGIN_ERR_EXTENSION_AREA, Reason{.id = ReasonId::TABLE_ENDS_BEFORE_START,
                                                        .structure = name,
                                                        .offset = offset,
                                                        .values = {next}}));
  }
  return field.Region(name, static_cast<std::uint32_t>(size));
}

// The first of the offsets that is not 0, else the footer.
std::uint32_t NextStructure(std::uint32_t first, std::uint32_t second,
                            std::uint32_t footer) noexcept {
  if (first != 0) return first;
  return second != 0 ? second : footer;
}

// The three optional tables in the order they are expected in the file: scan line table,
// postage stamp image, colour correction table.
bool SkipExtensionTables(FieldCursor& field, const TgaFooterInfo& info) noexcept {
  namespace n = tga_names;
  if (info.scanLineOffset != 0 &&
      !SkipTable(
          field, n::SCAN_LINE_TABLE, info.scanLineOffset,
          NextStructure(info.postageStampOffset, info.colorCorrectionOffset, info.footerOffset))) {
    return false;
  }
  if (info.postageStampOffset != 0 &&
      !SkipTable(field, n::POSTAGE_STAMP_IMAGE, info.postageStampOffset,
                 NextStructure(info.colorCorrectionOffset, 0, info.footerOffset))) {
    return false;
  }
  if (info.colorCorrectionOffset == 0) return true;
  if (TGA_COLOR_CORRECTION_TABLE_SIZE >
      std::int64_t{info.footerOffset} - info.colorCorrectionOffset) {
    return field.Fail(
        PluginFailure(PLUGIN_ERR_EXTENSION_AREA, Reason{.id = ReasonId::PAST_FOOTER,
                                                        .structure = n::COLOR_CORRECTION_TABLE,
                                                        .offset = info.colorCorrectionOffset,
                                                        .size = TGA_COLOR_CORRECTION_TABLE_SIZE,
                                                        .values = {info.footerOffset}}));
  }
  return field.SeekTo(info.colorCorrectionOffset, n::COLOR_CORRECTION_TABLE) &&
         field.Region(n::COLOR_CORRECTION_TABLE, TGA_COLOR_CORRECTION_TABLE_SIZE);
}

// Whatever lies between the position the tables left and the footer. That position is the end
// of the last table sought, or the end of the area when there is no table.
bool SkipTrailingBytes(FieldCursor& field, const TgaFooterInfo& info) noexcept {
  const std::int64_t position = field.file().Tell();
  const std::int64_t trailing = std::int64_t{info.footerOffset} - position;
  if (trailing < 0) {
    return field.Fail(PluginFailure(PLUGIN_ERR_EXTENSION_AREA,
                                    Reason{.id = ReasonId::POSITION_PAST_FOOTER,
                                           .structure = tga_names::EXTENSION_AREA,
                                           .offset = static_cast<std::uint64_t>(position),
                                           .values = {info.footerOffset}}));
  }
  return field.Region(tga_names::UNKNOWN_DATA, static_cast<std::uint32_t>(trailing));
}

// Every field of the area in file order, the three table offsets kept in info.
bool ReadExtensionFields(FieldCursor& field, int level, TgaFooterInfo& info) noexcept {
  namespace n = tga_names;
  constexpr int INTEGER = VALUE_KIND_INTEGER;
  std::uint16_t word = 0;
  std::uint8_t byte = 0;
  return field.Written(EmitName(field.stream(), n::EXTENSION_AREA, level), n::EXTENSION_AREA) &&
         field.Word(n::EXTENSION_SIZE, INTEGER, &word) &&
         EmitTextField(field, TGA_AUTHOR_NAME_SIZE, n::AUTHOR_NAME) &&
         EmitTextField(field, TGA_AUTHOR_COMMENTS_SIZE, n::AUTHOR_COMMENTS) &&
         EmitDateTimeStamp(field, n::DATE_TIME_STAMP) &&
         EmitTextField(field, TGA_JOB_NAME_SIZE, n::JOB_NAME) && EmitJobTime(field, n::JOB_TIME) &&
         EmitTextField(field, TGA_SOFTWARE_ID_SIZE, n::SOFTWARE_ID) && ReadSoftwareVersion(field) &&
         field.Byte(n::KEY_COLOR_A, &byte) && field.Byte(n::KEY_COLOR_R, &byte) &&
         field.Byte(n::KEY_COLOR_G, &byte) && field.Byte(n::KEY_COLOR_B, &byte) &&
         field.Word(n::PIXEL_ASPECT_RATIO_X, INTEGER, &word) &&
         field.Word(n::PIXEL_ASPECT_RATIO_Y, INTEGER, &word) &&
         field.Word(n::GAMMA_VALUE_N, INTEGER, &word) &&
         field.Word(n::GAMMA_VALUE_D, INTEGER, &word) &&
         field.Long(n::COLOR_CORRECTION_OFFSET, &info.colorCorrectionOffset) &&
         field.Long(n::POSTAGE_STAMP_OFFSET, &info.postageStampOffset) &&
         field.Long(n::SCAN_LINE_OFFSET, &info.scanLineOffset) &&
         field.Byte(n::ATTRIBUTES_TYPE, &byte);
}

}  // namespace

Status ReadExtensionArea(AnalyzerContext& context, InputFile& file, int level,
                         TgaFooterInfo& info) noexcept {
  namespace n = tga_names;
  if (level > TGA_MAX_EXTENSION_LEVEL) {
    return LevelTooDeep(n::EXTENSION_AREA, level, TGA_MAX_EXTENSION_LEVEL);
  }
  const std::uint32_t area = info.extensionAreaOffset;
  if (area == 0) return {};
  // In 64 bits, so that an area offset near 4 GiB cannot wrap past the check.
  if (TGA_EXTENSION_AREA_SIZE > std::int64_t{info.footerOffset} - area) {
    return PluginFailure(PLUGIN_ERR_EXTENSION_AREA, Reason{.id = ReasonId::PAST_FOOTER,
                                                           .structure = n::EXTENSION_AREA,
                                                           .offset = area,
                                                           .size = TGA_EXTENSION_AREA_SIZE,
                                                           .values = {info.footerOffset}});
  }
  FieldCursor field(context, file, PLUGIN_ERR_EXTENSION_AREA, n::EXTENSION_AREA);
  (void)(field.SeekTo(area, nullptr) && ReadExtensionFields(field, level, info) &&
         SkipExtensionTables(field, info) && SkipTrailingBytes(field, info));
  return field.status();
}

}  // namespace zda
