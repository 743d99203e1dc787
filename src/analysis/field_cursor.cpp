/*
 * Reads a structure's fields in file order, writes items for them, and turns the answers of
 * readers, record writers and seeks into one kept status. The reading calls note the position,
 * call a reader and hand its count to Arrived; the calls that also write an item build on them and
 * pass the writer's answer to Written. Both routes end in Fail or Keep, which change status_ only
 * while it is still a success. Reading and moving calls test status_ before they touch the file,
 * so nothing more is read after a failure.
 */
#include "analysis/field_cursor.h"

#include "stream/item_records.h"
#include "stream/readers.h"

namespace zda {

Status SkipRegion(AnalyzerContext& context, InputFile& file, const char* name,
                  std::uint32_t count) noexcept {
  if (count == 0) return {};
  // Taken before the seek, because the item must carry the region's start.
  const auto offset = static_cast<std::uint32_t>(file.Tell());
  SFStream& stream = *context.stream;
  const Status written = Written(
      stream, EmitItem(stream, name, LEVEL_FIELD, offset, count, nullptr, VALUE_KIND_INTEGER),
      name);
  // A refused item ends the step before the seek, so the position is still at the region's start.
  if (!written.ok()) return written;
  if (file.Seek(count, platform::SEEK_FROM_CURRENT) < 0) {
    // The reason names the target of the move; the sum is made in 64 bits so that a region ending
    // past 4 GiB does not wrap.
    return PluginFailure(PLUGIN_ERR_FILE_READ, Reason{.id = ReasonId::SEEK_FAILED,
                                                      .structure = name,
                                                      .offset = std::uint64_t{offset} + count});
  }
  return {};
}

Status Written(const SFStream& stream, int emitted, const char* item) noexcept {
  // Only a positive answer counts as written; 0 and negative answers both become a failure with
  // the stream's own code.
  if (emitted > 0) return {};
  return StreamFailure(stream.Code(), Reason{.id = ReasonId::STREAM_REFUSED, .structure = item});
}

bool FieldCursor::Fail(const Failure& failure) noexcept {
  if (status_.ok()) status_ = failure;
  return false;
}

bool FieldCursor::Keep(const Status& status) noexcept {
  // An earlier failure wins: the new status is dropped, and the answer is false even when that
  // status is a success.
  if (!status_.ok()) return false;
  if (!status.ok()) status_ = status;
  return status_.ok();
}

bool FieldCursor::Arrived(int result, std::uint32_t width, std::int64_t at,
                          const char* name) noexcept {
  // A reader answers the number of bytes it got, or a negative number for an error. For a width of
  // 4, an answer of 4 passes, 3 is a field cut short with 3 as its value, and -1 is a read error.
  if (result == static_cast<int>(width)) return true;
  Reason reason{.id = ReasonId::READ_FAILED,
                .structure = structure_,
                .field = name,
                .offset = static_cast<std::uint64_t>(at),
                .size = width};
  if (result < 0) return Fail(PluginFailure(PLUGIN_ERR_STREAM, reason));
  reason.id = ReasonId::FIELD_CUT_SHORT;
  reason.values[0] = result;
  return Fail(PluginFailure(shortReadCode_, reason));
}

bool FieldCursor::ReadByte(const char* name, std::uint8_t* value) noexcept {
  if (!status_.ok()) return false;
  // Noted before the read, since a short read may move the position and the reason needs the
  // field's start.
  const std::int64_t at = file_.Tell();
  return Arrived(ReadU8(file_, value), 1, at, name);
}

bool FieldCursor::ReadWord(const char* name, std::uint16_t* value) noexcept {
  if (!status_.ok()) return false;
  const std::int64_t at = file_.Tell();
  return Arrived(byteOrderReaders.ReadU16(file_, value), 2, at, name);
}

bool FieldCursor::ReadLong(const char* name, std::uint32_t* value) noexcept {
  if (!status_.ok()) return false;
  const std::int64_t at = file_.Tell();
  return Arrived(byteOrderReaders.ReadU32(file_, value), 4, at, name);
}

bool FieldCursor::ReadBytes(const char* name, void* bytes, std::uint32_t count) noexcept {
  if (!status_.ok()) return false;
  const std::int64_t at = file_.Tell();
  // The qualifier picks the free function; without it the name would find this class's own member.
  return Arrived(zda::ReadBytes(file_, static_cast<int>(count), bytes), count, at, name);
}

bool FieldCursor::Numbers(const char* name, std::uint16_t* numbers, int count) noexcept {
  if (!status_.ok()) return false;
  const std::int64_t at = file_.Tell();
  for (int i = 0; i < count; ++i) {
    const int result = byteOrderReaders.ReadU16(file_, &numbers[i]);
    if (result != 2) {
      // The whole group of numbers is the field; what arrived counts from its start.
      const int arrived = result < 0 ? -1 : 2 * i + result;
      return Arrived(arrived, static_cast<std::uint32_t>(2 * count), at, name);
    }
  }
  return true;
}

bool FieldCursor::Byte(const char* name, std::uint8_t* value) noexcept {
  // The && keeps a field that did not arrive from being written as an item. FieldOffset steps back
  // from the position after the read, so it must be asked before anything else moves the file.
  return ReadByte(name, value) &&
         Written(EmitItem8(stream_, name, LEVEL_FIELD, FieldOffset(1), *value), name);
}

bool FieldCursor::Word(const char* name, int kind, std::uint16_t* value) noexcept {
  if (!ReadWord(name, value)) return false;
  // The two writers take the same arguments, and any kind other than VALUE_KIND_WORD gets the
  // plain one.
  const auto writer = kind == VALUE_KIND_WORD ? EmitItem16K3 : EmitItem16;
  return Written(writer(stream_, name, LEVEL_FIELD, FieldOffset(2), *value), name);
}

bool FieldCursor::SignedWord(const char* name, int kind, std::int16_t* value) noexcept {
  std::uint16_t stored = 0;
  // The item is written from the unsigned word; only the caller's value is signed, so a stored
  // 65535 comes back as -1.
  if (!Word(name, kind, &stored)) return false;
  *value = static_cast<std::int16_t>(stored);  // two's complement: 32768 and more are negative
  return true;
}

bool FieldCursor::Long(const char* name, std::uint32_t* value, int kind) noexcept {
  if (!ReadLong(name, value)) return false;
  const auto writer = kind == VALUE_KIND_WORD ? EmitItem32K3 : EmitItem32;
  return Written(writer(stream_, name, LEVEL_FIELD, FieldOffset(4), *value), name);
}

bool FieldCursor::Written(int emitted, const char* item) noexcept {
  if (!status_.ok()) return false;
  return Keep(zda::Written(stream_, emitted, item));
}

bool FieldCursor::Group(const char* name, int level, std::uint32_t size) noexcept {
  if (!status_.ok()) return false;
  // The file is not moved, so the group's first field is read from this same offset.
  const auto at = static_cast<std::uint32_t>(file_.Tell());
  return Written(EmitItem(stream_, name, level, at, size, nullptr, VALUE_KIND_INTEGER), name);
}

bool FieldCursor::SeekTo(std::int64_t offset, const char* name) noexcept {
  if (!status_.ok()) return false;
  // The target is absolute, so the result does not depend on where the last read ended.
  if (file_.Seek(offset, platform::SEEK_FROM_START) >= 0) return true;
  return Fail(
      PluginFailure(PLUGIN_ERR_FILE_READ, Reason{.id = ReasonId::SEEK_FAILED,
                                                 .structure = structure_,
                                                 .field = name,
                                                 .offset = static_cast<std::uint64_t>(offset)}));
}

bool FieldCursor::Region(const char* name, std::uint32_t count) noexcept {
  if (!status_.ok()) return false;
  return Keep(SkipRegion(context_, file_, name, count));
}

}  // namespace zda
