#include "stream/item_records.h"

#include <cstring>

namespace zda {
namespace {

std::uint32_t ClippedLength(const char* text) noexcept {
  const std::size_t length = text == nullptr ? 0 : std::strlen(text);
  return length > RECORD_MAX_PAYLOAD ? RECORD_MAX_PAYLOAD : static_cast<std::uint32_t>(length);
}

std::uint32_t TagWord(std::uint8_t type, std::uint32_t length) noexcept {
  return static_cast<std::uint32_t>(type) << 8 | (length & 0xFF);
}

// Tag word and payload; length + 2, or -1 when the stream does not take them all.
int EmitRecord(SFStream& stream, std::uint8_t type, std::uint32_t length,
               const void* payload) noexcept {
  if (stream.Write16(TagWord(type, length)) != 2) return -1;
  if (length > 0 && stream.Write(static_cast<int>(length), payload) != static_cast<int>(length)) {
    return -1;
  }
  return static_cast<int>(length) + 2;
}

int EmitNumberRecord(SFStream& stream, std::uint8_t type, std::uint32_t value) noexcept {
  if (stream.Write16(TagWord(type, 4)) != 2) return -1;
  if (stream.Write32(value) != 4) return -1;
  return 6;
}

int EmitText(SFStream& stream, std::uint8_t type, const char* text) noexcept {
  return EmitRecord(stream, type, ClippedLength(text), text);
}

// The records of one item gathered in place and handed to the stream in one write: a block
// holds mostly items, and one write per item instead of one per tag and payload is what keeps
// directories of thousands of entries cheap. The name record opens the item, the caller adds
// the offset record, and Finish adds the size and value records and writes them all.
class ItemRecords {
 public:
  ItemRecords(const char* name, int level) noexcept {
    Bytes(record_format::WithLevel(record_format::NAME, level), ClippedLength(name), name);
  }
  void Offset(std::uint32_t offset) noexcept {
    Number(record_format::OFFSET, offset, record_format::OFFSET_LENGTH);
  }
  void Offset64(std::uint64_t offset) noexcept {
    Number(record_format::OFFSET64, offset, record_format::OFFSET64_LENGTH);
  }
  // The size record, a value record of length size (clipped to 255) when bytes is not null, and
  // the whole item to the stream: 1, or -1 when the stream refuses it.
  [[nodiscard]] int Finish(SFStream& stream, std::uint32_t size, const void* bytes,
                           int kind) noexcept {
    Number(record_format::SIZE, size, record_format::SIZE_LENGTH);
    if (bytes != nullptr) {
      Bytes(ValueTypeByte(kind), size > RECORD_MAX_PAYLOAD ? RECORD_MAX_PAYLOAD : size, bytes);
    }
    return Write(stream);
  }
  // The same for a value of size bytes (1, 2 or 4) given as a number, least significant first.
  [[nodiscard]] int FinishNumber(SFStream& stream, std::uint32_t size, std::uint32_t value,
                                 int kind) noexcept {
    Number(record_format::SIZE, size, record_format::SIZE_LENGTH);
    Number(ValueTypeByte(kind), value, size);
    return Write(stream);
  }

 private:
  void Bytes(std::uint8_t type, std::uint32_t length, const void* payload) noexcept {
    Tag(type, length);
    if (length == 0) return;
    std::memcpy(bytes_ + used_, payload, length);
    used_ += length;
  }
  // Least significant byte first, whatever the host's byte order.
  void Number(std::uint8_t type, std::uint64_t value, std::size_t width) noexcept {
    Tag(type, static_cast<std::uint32_t>(width));
    for (std::size_t i = 0; i < width; ++i) Put(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  void Tag(std::uint8_t type, std::uint32_t length) noexcept {
    Put(static_cast<std::uint8_t>(length));
    Put(type);
  }
  void Put(std::uint8_t byte) noexcept { bytes_[used_++] = byte; }
  int Write(SFStream& stream) const noexcept {
    return stream.Write(static_cast<int>(used_), bytes_) == static_cast<int>(used_) ? 1 : -1;
  }

  // Name, offset (64-bit at most), size and value records, each payload at most 255 bytes.
  static constexpr std::uint32_t CAPACITY =
      4 * 2 + 2 * RECORD_MAX_PAYLOAD + record_format::OFFSET64_LENGTH + record_format::SIZE_LENGTH;
  std::uint8_t bytes_[CAPACITY];
  std::uint32_t used_ = 0;
};

int EmitFixedItem(SFStream& stream, const char* name, int level, std::uint32_t offset,
                  std::uint32_t size, std::uint32_t value, int kind) noexcept {
  ItemRecords records(name, level);
  records.Offset(offset);
  return records.FinishNumber(stream, size, value, kind);
}

}  // namespace

std::uint8_t ValueTypeByte(int kind) noexcept {
  if (kind < 0 || kind >= static_cast<int>(sizeof record_format::VALUE_TYPES)) {
    return record_format::ValueType(record_format::ValueKind::INTEGER);
  }
  return record_format::VALUE_TYPES[kind];
}

int EmitFileName(SFStream& stream, const char* name) noexcept {
  return EmitName(stream, name, 0);
}

int EmitName(SFStream& stream, const char* name, int level) noexcept {
  const std::uint8_t type = record_format::WithLevel(record_format::NAME, level);
  return EmitText(stream, type, name);
}

int EmitOffset(SFStream& stream, std::uint32_t offset) noexcept {
  return EmitNumberRecord(stream, record_format::OFFSET, offset);
}

int EmitOffset64(SFStream& stream, std::uint64_t offset) noexcept {
  std::uint8_t bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(offset >> (8 * i));
  return EmitRecord(stream, record_format::OFFSET64, 8, bytes) > 0 ? 10 : -1;
}

int EmitSize(SFStream& stream, std::uint32_t size) noexcept {
  return EmitNumberRecord(stream, record_format::SIZE, size);
}

int EmitValue(SFStream& stream, std::uint32_t length, const void* bytes, int kind) noexcept {
  if (bytes == nullptr) return 0;
  const std::uint32_t clipped = length > RECORD_MAX_PAYLOAD ? RECORD_MAX_PAYLOAD : length;
  return EmitRecord(stream, ValueTypeByte(kind), clipped, bytes);
}

int EmitDescription(SFStream& stream, const char* text) noexcept {
  return EmitText(stream, record_format::DESCRIPTION, text);
}

int EmitDetail(SFStream& stream, const char* text) noexcept {
  return EmitText(stream, record_format::DETAIL, text);
}

int EmitLevelMark(SFStream& stream, int level) noexcept {
  const std::uint8_t type = record_format::WithLevel(record_format::LEVEL_MARK, level);
  return stream.Write16(TagWord(type, 0)) == 2 ? 2 : -1;
}

int EmitItem(SFStream& stream, const char* name, int level, std::uint32_t offset,
             std::uint32_t size, const void* bytes, int kind) noexcept {
  ItemRecords records(name, level);
  records.Offset(offset);
  return records.Finish(stream, size, bytes, kind);
}

int EmitItem64(SFStream& stream, const char* name, int level, std::uint64_t offset,
               std::uint32_t size, const void* bytes, int kind) noexcept {
  ItemRecords records(name, level);
  records.Offset64(offset);
  return records.Finish(stream, size, bytes, kind);
}

int EmitItem8(SFStream& stream, const char* name, int level, std::uint32_t offset,
              std::uint32_t value) noexcept {
  return EmitFixedItem(stream, name, level, offset, 1, value, VALUE_KIND_INTEGER);
}

int EmitItem16(SFStream& stream, const char* name, int level, std::uint32_t offset,
               std::uint32_t value) noexcept {
  return EmitFixedItem(stream, name, level, offset, 2, value, VALUE_KIND_INTEGER);
}

int EmitItem16K3(SFStream& stream, const char* name, int level, std::uint32_t offset,
                 std::uint32_t value) noexcept {
  return EmitFixedItem(stream, name, level, offset, 2, value, VALUE_KIND_WORD);
}

int EmitItem32(SFStream& stream, const char* name, int level, std::uint32_t offset,
               std::uint32_t value) noexcept {
  return EmitFixedItem(stream, name, level, offset, 4, value, VALUE_KIND_INTEGER);
}

int EmitItem32K3(SFStream& stream, const char* name, int level, std::uint32_t offset,
                 std::uint32_t value) noexcept {
  return EmitFixedItem(stream, name, level, offset, 4, value, VALUE_KIND_WORD);
}

}  // namespace zda
