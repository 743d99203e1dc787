#include <cstdio>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/readers.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

namespace zda {
namespace {

// The name, offset and size records of an item whose value is written later as a text.
bool EmitTextItemHead(SFStream& stream, const InputFile& file, const char* name,
                      std::uint32_t size) noexcept {
  return EmitName(stream, name, LEVEL_FIELD) > 0 &&
         EmitOffset(stream, static_cast<std::uint32_t>(file.Tell())) > 0 &&
         EmitSize(stream, size) > 0;
}

// The text without its terminating NUL.
bool EmitTextValue(SFStream& stream, const char* text, int length) noexcept {
  return length > 0 &&
         EmitValue(stream, static_cast<std::uint32_t>(length), text, VALUE_KIND_TEXT) > 0;
}

}  // namespace

// The field's bytes exactly as stored, NULs and whatever follows the first NUL included; a field
// longer than a value record shows its first 255 bytes and the item keeps the whole size.
int AnalyzerContext::EmitTextField(InputFile& file, std::uint32_t length, const char* name,
                                   int shortReadCode) noexcept {
  if (length == 0) return 1;
  const std::int64_t at = file.Tell();
  const int wanted = static_cast<int>(length < RECORD_MAX_PAYLOAD ? length : RECORD_MAX_PAYLOAD);
  std::uint8_t text[RECORD_MAX_PAYLOAD];
  if (!FieldArrived(ReadBytes(file, wanted, text), wanted, shortReadCode)) return 0;
  if (EmitItem(*stream, name, LEVEL_FIELD, static_cast<std::uint32_t>(at), length, text,
               VALUE_KIND_TEXT) <= 0) {
    return 0;
  }
  return SeekAbsolute(file, at + length) ? 1 : 0;
}

// Month, day, year, hour, minute, second in the file; shown year first.
int AnalyzerContext::EmitDateTimeStamp(InputFile& file, const char* name,
                                       int shortReadCode) noexcept {
  if (!EmitTextItemHead(*stream, file, name, TGA_DATE_TIME_STAMP_SIZE)) return 0;
  std::uint16_t stamp[6] = {};
  if (!FieldCursor(*stream, file, shortReadCode).Numbers(stamp, 6)) return 0;
  const auto [month, day, year, hour, minute, second] = stamp;
  char text[64];
  const int length = std::snprintf(text, sizeof text, tga_texts::DATE_TIME_FORMAT, year, month, day,
                                   hour, minute, second);
  return EmitTextValue(*stream, text, length) ? 1 : 0;
}

// Hours, minutes, seconds.
int AnalyzerContext::EmitJobTime(InputFile& file, const char* name, int shortReadCode) noexcept {
  if (!EmitTextItemHead(*stream, file, name, TGA_JOB_TIME_SIZE)) return 0;
  std::uint16_t time[3] = {};
  if (!FieldCursor(*stream, file, shortReadCode).Numbers(time, 3)) return 0;
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, tga_texts::JOB_TIME_FORMAT, time[0], time[1], time[2]);
  return EmitTextValue(*stream, text, length) ? 1 : 0;
}

}  // namespace zda
