#include <cstdio>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/readers.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

namespace zda {
namespace {

// The deepest base level the step accepts: the extension area writes only at its base level, and no
// group may reach LEVEL_FIELD.
constexpr int TGA_MAX_EXTENSION_LEVEL = 13;

constexpr int SHORT_READ = PLUGIN_ERR_EXTENSION_AREA;

// The version number times 100 and its letter, shown as a text such as 0x019a,0x62(4.10b); the
// item is written record by record because its value is the text, not the 3 bytes.
bool ReadSoftwareVersion(SFStream& stream, InputFile& file) noexcept {
  std::uint16_t number = 0;
  std::uint8_t letter = 0;
  if (!FieldArrived(byteOrderReaders.ReadU16(file, &number), 2, SHORT_READ) ||
      !FieldArrived(ReadU8(file, &letter), 1, SHORT_READ)) {
    return false;
  }
  const char letterText[2] = {static_cast<char>(letter), '\0'};
  char text[64];
  const unsigned whole = number / 100U;
  const unsigned hundredths = number % 100U;
  const int length =
      std::snprintf(text, sizeof text, tga_texts::SOFTWARE_VERSION_FORMAT, unsigned{number},
                    unsigned{letter}, whole, hundredths, letterText);
  return EmitName(stream, tga_names::SOFTWARE_VERSION, LEVEL_FIELD) > 0 &&
         EmitOffset(stream, FieldOffset(file, TGA_SOFTWARE_VERSION_SIZE)) > 0 &&
         EmitSize(stream, TGA_SOFTWARE_VERSION_SIZE) > 0 &&
         EmitValue(stream, static_cast<std::uint32_t>(length), text, VALUE_KIND_TEXT) > 0;
}

// A table runs from its offset to where the next structure starts. Offsets are 32-bit file
// offsets, so their difference is taken in 64 bits: tables more than 2 GiB apart are measured,
// and a table that would end before it starts is refused.
bool SkipTable(AnalyzerContext& context, InputFile& file, const char* name, std::uint32_t offset,
               std::uint32_t next) noexcept {
  if (!SeekAbsolute(file, offset)) return false;
  const std::int64_t size = std::int64_t{next} - offset;
  if (size < 0) {
    SetPluginError(PLUGIN_ERR_EXTENSION_AREA);
    return false;
  }
  if (size == 0) return true;
  return context.SkipRegion(file, name, static_cast<std::uint32_t>(size)) == size;
}

// The first of the offsets that is not 0, else the footer.
std::uint32_t NextStructure(std::uint32_t first, std::uint32_t second,
                            std::uint32_t footer) noexcept {
  if (first != 0) return first;
  return second != 0 ? second : footer;
}

// The three optional tables in the order they are expected in the file: scan line table,
// postage stamp image, colour correction table.
bool SkipExtensionTables(AnalyzerContext& context, InputFile& file,
                         const TgaFooterInfo& info) noexcept {
  if (info.scanLineOffset != 0 &&
      !SkipTable(
          context, file, tga_names::SCAN_LINE_TABLE, info.scanLineOffset,
          NextStructure(info.postageStampOffset, info.colorCorrectionOffset, info.footerOffset))) {
    return false;
  }
  if (info.postageStampOffset != 0 &&
      !SkipTable(context, file, tga_names::POSTAGE_STAMP_IMAGE, info.postageStampOffset,
                 NextStructure(info.colorCorrectionOffset, 0, info.footerOffset))) {
    return false;
  }
  if (info.colorCorrectionOffset == 0) return true;
  if (TGA_COLOR_CORRECTION_TABLE_SIZE >
      std::int64_t{info.footerOffset} - info.colorCorrectionOffset) {
    SetPluginError(PLUGIN_ERR_EXTENSION_AREA);
    return false;
  }
  if (!SeekAbsolute(file, info.colorCorrectionOffset)) return false;
  return context.SkipRegion(file, tga_names::COLOR_CORRECTION_TABLE,
                            TGA_COLOR_CORRECTION_TABLE_SIZE) == TGA_COLOR_CORRECTION_TABLE_SIZE;
}

// Whatever lies between the position the tables left and the footer. That position is the end
// of the last table sought, or the end of the area when there is no table.
bool SkipTrailingBytes(AnalyzerContext& context, InputFile& file,
                       const TgaFooterInfo& info) noexcept {
  const std::int64_t trailing = std::int64_t{info.footerOffset} - file.Tell();
  if (trailing == 0) return true;
  if (trailing < 0) {
    SetPluginError(PLUGIN_ERR_EXTENSION_AREA);
    return false;
  }
  return context.SkipRegion(file, tga_names::UNKNOWN_DATA, static_cast<std::uint32_t>(trailing)) ==
         trailing;
}

}  // namespace

int AnalyzerContext::ReadExtensionArea(InputFile* file, int level, TgaFooterInfo* info) noexcept {
  if (file == nullptr || info == nullptr) {
    SetPluginError(PLUGIN_ERR_ARGUMENT);
    return 0;
  }
  if (level > TGA_MAX_EXTENSION_LEVEL) {
    SetPluginError(PLUGIN_ERR_LEVEL);
    return 0;
  }
  const std::uint32_t area = info->extensionAreaOffset;
  if (area == 0) return 1;
  // In 64 bits, so that an area offset near 4 GiB cannot wrap past the check.
  if (TGA_EXTENSION_AREA_SIZE > std::int64_t{info->footerOffset} - area) {
    SetPluginError(PLUGIN_ERR_EXTENSION_AREA);
    return 0;
  }
  InputFile& in = *file;
  if (!SeekAbsolute(in, area)) return 0;

  SFStream& out = *stream;
  FieldCursor field(out, in, SHORT_READ);
  constexpr int INTEGER = VALUE_KIND_INTEGER;
  namespace n = tga_names;
  std::uint16_t word = 0;
  std::uint8_t byte = 0;
  // Every link of the chain is a bool: the Emit* helpers answer 1 or 0, compared once here.
  const bool read =
      EmitName(out, n::EXTENSION_AREA, level) > 0 &&
      field.Word(n::EXTENSION_SIZE, INTEGER, &word) &&
      EmitTextField(in, TGA_AUTHOR_NAME_SIZE, n::AUTHOR_NAME, SHORT_READ) == 1 &&
      EmitTextField(in, TGA_AUTHOR_COMMENTS_SIZE, n::AUTHOR_COMMENTS, SHORT_READ) == 1 &&
      EmitDateTimeStamp(in, n::DATE_TIME_STAMP, SHORT_READ) == 1 &&
      EmitTextField(in, TGA_JOB_NAME_SIZE, n::JOB_NAME, SHORT_READ) == 1 &&
      EmitJobTime(in, n::JOB_TIME, SHORT_READ) == 1 &&
      EmitTextField(in, TGA_SOFTWARE_ID_SIZE, n::SOFTWARE_ID, SHORT_READ) == 1 &&
      ReadSoftwareVersion(out, in) && field.Byte(n::KEY_COLOR_A, &byte) &&
      field.Byte(n::KEY_COLOR_R, &byte) && field.Byte(n::KEY_COLOR_G, &byte) &&
      field.Byte(n::KEY_COLOR_B, &byte) && field.Word(n::PIXEL_ASPECT_RATIO_X, INTEGER, &word) &&
      field.Word(n::PIXEL_ASPECT_RATIO_Y, INTEGER, &word) &&
      field.Word(n::GAMMA_VALUE_N, INTEGER, &word) &&
      field.Word(n::GAMMA_VALUE_D, INTEGER, &word) &&
      field.Long(n::COLOR_CORRECTION_OFFSET, &info->colorCorrectionOffset) &&
      field.Long(n::POSTAGE_STAMP_OFFSET, &info->postageStampOffset) &&
      field.Long(n::SCAN_LINE_OFFSET, &info->scanLineOffset) &&
      field.Byte(n::ATTRIBUTES_TYPE, &byte);
  if (!read) return 0;
  return SkipExtensionTables(*this, in, *info) && SkipTrailingBytes(*this, in, *info) ? 1 : 0;
}

}  // namespace zda
