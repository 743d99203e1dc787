#include "tga/tga_step_io.h"

#include "plugin/last_error.h"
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
  SetPluginError(result < 0 ? PLUGIN_ERR_STREAM : shortReadCode);
  return false;
}

std::uint32_t FieldOffset(const InputFile& file, int width) noexcept {
  return static_cast<std::uint32_t>(file.Tell() - width);
}

bool ReadByteItem(SFStream& stream, InputFile& file, const char* name, FieldItemWriter writer,
                  int shortReadCode, std::uint8_t* value) noexcept {
  if (!FieldArrived(ReadU8(file, value), 1, shortReadCode)) return false;
  return writer(stream, name, LEVEL_FIELD, FieldOffset(file, 1), *value) > 0;
}

bool ReadWordItem(SFStream& stream, InputFile& file, const char* name, FieldItemWriter writer,
                  int shortReadCode, std::uint16_t* value) noexcept {
  if (!FieldArrived(byteOrderReaders.ReadU16(file, value), 2, shortReadCode)) return false;
  return writer(stream, name, LEVEL_FIELD, FieldOffset(file, 2), *value) > 0;
}

bool ReadLongItem(SFStream& stream, InputFile& file, const char* name, FieldItemWriter writer,
                  int shortReadCode, std::uint32_t* value) noexcept {
  if (!FieldArrived(byteOrderReaders.ReadU32(file, value), 4, shortReadCode)) return false;
  return writer(stream, name, LEVEL_FIELD, FieldOffset(file, 4), *value) > 0;
}

}  // namespace zda
