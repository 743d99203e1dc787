/*
 * Reads fixed-width fields and writes their items, reporting trouble as false with an error
 * recorded. Each item-writing read checks that the field arrived whole before emitting it, and
 * takes the item's offset from the position just after the read, so nothing may move the file in
 * between.
 */
#include "tga/tga_step_io.h"

#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/readers.h"

namespace zda {

bool HasStepArguments(const InputFile* file, const std::uint32_t* remaining,
                      const TgaHeader* header) noexcept {
  if (file != nullptr && remaining != nullptr && header != nullptr) return true;
  SetPluginError(PLUGIN_ERR_ARGUMENT);
  return false;
}

bool SeekAbsolute(InputFile& file, std::int64_t offset) noexcept {
  if (file.Seek(offset, platform::SEEK_FROM_START) >= 0) return true;
  SetPluginError(PLUGIN_ERR_FILE_READ);
  return false;
}

bool FieldArrived(int result, int width, int shortReadCode) noexcept {
  if (result == width) return true;
  // A negative count is a read error; 0 up to width - 1 means the data ran out inside the field.
  SetPluginError(result < 0 ? PLUGIN_ERR_STREAM : shortReadCode);
  return false;
}

std::uint32_t FieldOffset(const InputFile& file, int width) noexcept {
  return static_cast<std::uint32_t>(file.Tell() - width);
}

bool FieldCursor::Byte(const char* name, std::uint8_t* value) noexcept {
  if (!FieldArrived(ReadU8(file_, value), 1, shortReadCode_)) return false;
  return EmitItem8(stream_, name, LEVEL_FIELD, FieldOffset(file_, 1), *value) > 0;
}

bool FieldCursor::Word(const char* name, int kind, std::uint16_t* value) noexcept {
  if (!FieldArrived(byteOrderReaders.ReadU16(file_, value), 2, shortReadCode_)) return false;
  // The kind only selects the writer: anything other than VALUE_KIND_WORD goes to EmitItem16.
  const auto writer = kind == VALUE_KIND_WORD ? EmitItem16K3 : EmitItem16;
  return writer(stream_, name, LEVEL_FIELD, FieldOffset(file_, 2), *value) > 0;
}

bool FieldCursor::SignedWord(const char* name, int kind, std::int16_t* value) noexcept {
  std::uint16_t stored = 0;
  // The item is written from the unsigned value: a stored 40000 is emitted as 40000, while the
  // caller receives -25536. On failure *value stays untouched.
  if (!Word(name, kind, &stored)) return false;
  *value = static_cast<std::int16_t>(stored);  // two's complement: 32768 and more are negative
  return true;
}

bool FieldCursor::Long(const char* name, std::uint32_t* value) noexcept {
  if (!FieldArrived(byteOrderReaders.ReadU32(file_, value), 4, shortReadCode_)) return false;
  return EmitItem32(stream_, name, LEVEL_FIELD, FieldOffset(file_, 4), *value) > 0;
}

bool FieldCursor::Numbers(std::uint16_t* numbers, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    // A failure partway leaves the earlier numbers filled in, so the array is complete only when
    // the call returns true.
    if (!FieldArrived(byteOrderReaders.ReadU16(file_, &numbers[i]), 2, shortReadCode_)) {
      return false;
    }
  }
  return true;
}

}  // namespace zda
