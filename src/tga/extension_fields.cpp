#include <cstdio>

#include "stream/item_records.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {
namespace {

// The name, offset and size records of an item whose value is written later as a text.
bool EmitTextItemHead(FieldCursor& field, const char* name, std::uint32_t size) noexcept {
  SFStream& stream = field.stream();
  return field.Written(EmitName(stream, name, LEVEL_FIELD), name) &&
         field.Written(EmitOffset(stream, static_cast<std::uint32_t>(field.file().Tell())), name) &&
         field.Written(EmitSize(stream, size), name);
}

// The text without its terminating NUL (formatting these numbers cannot fail).
bool EmitTextValue(FieldCursor& field, const char* name, const char* text, int length) noexcept {
  const auto bytes = static_cast<std::uint32_t>(length > 0 ? length : 0);
  return field.Written(EmitValue(field.stream(), bytes, text, VALUE_KIND_TEXT), name);
}

}  // namespace

// The field's bytes exactly as stored, NULs and whatever follows the first NUL included; a field
// longer than a value record shows its first 255 bytes and the item keeps the whole size.
bool EmitTextField(FieldCursor& field, std::uint32_t length, const char* name) noexcept {
  if (length == 0) return field.ok();
  const std::int64_t at = field.file().Tell();
  const std::uint32_t wanted = length < RECORD_MAX_PAYLOAD ? length : RECORD_MAX_PAYLOAD;
  std::uint8_t text[RECORD_MAX_PAYLOAD];
  return field.ReadBytes(name, text, wanted) &&
         field.Written(EmitItem(field.stream(), name, LEVEL_FIELD, static_cast<std::uint32_t>(at),
                                length, text, VALUE_KIND_TEXT),
                       name) &&
         field.SeekTo(at + length, name);
}

// Month, day, year, hour, minute, second in the file; shown year first.
bool EmitDateTimeStamp(FieldCursor& field, const char* name) noexcept {
  std::uint16_t stamp[6] = {};
  if (!EmitTextItemHead(field, name, TGA_DATE_TIME_STAMP_SIZE) || !field.Numbers(name, stamp, 6)) {
    return false;
  }
  const auto [month, day, year, hour, minute, second] = stamp;
  char text[64];
  const int length = std::snprintf(text, sizeof text, tga_texts::DATE_TIME_FORMAT, year, month, day,
                                   hour, minute, second);
  return EmitTextValue(field, name, text, length);
}

// Hours, minutes, seconds.
bool EmitJobTime(FieldCursor& field, const char* name) noexcept {
  std::uint16_t time[3] = {};
  if (!EmitTextItemHead(field, name, TGA_JOB_TIME_SIZE) || !field.Numbers(name, time, 3)) {
    return false;
  }
  char text[32];
  const int length =
      std::snprintf(text, sizeof text, tga_texts::JOB_TIME_FORMAT, time[0], time[1], time[2]);
  return EmitTextValue(field, name, text, length);
}

}  // namespace zda
