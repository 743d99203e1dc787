// The operations that write the records of the analysed-data block (format/record_format.h
// holds the format itself). Every number in the block is little-endian, whatever the byte order
// of the analysed file.
//
// Success convention of the family: a positive result on success (the record operations return
// the bytes written, the item operations a positive number), 0 only where a null value pointer
// wrote nothing, -1 when the stream refused a write; the stream has then recorded its own code.
// Callers test `> 0`.
#pragma once

#include <cstdint>

#include "format/record_format.h"
#include "stream/sf_stream.h"

namespace zda {

inline constexpr int LEVEL_FIELD = record_format::LEVEL_FIELD;
inline constexpr std::uint32_t RECORD_MAX_PAYLOAD = record_format::MAX_PAYLOAD;

// Value kinds travel as integers here: the emit operations take any integer and write a kind
// outside 1 to 5 as kind 0, so the interface fixes the type.
inline constexpr int VALUE_KIND_INTEGER = static_cast<int>(record_format::ValueKind::INTEGER);
inline constexpr int VALUE_KIND_TEXT = static_cast<int>(record_format::ValueKind::TEXT);
inline constexpr int VALUE_KIND_WORD = static_cast<int>(record_format::ValueKind::WORD);
[[nodiscard]] std::uint8_t ValueTypeByte(int kind) noexcept;

// Single records. Names longer than 255 bytes are cut to their first 255 bytes so that the
// length byte always matches the payload.
[[nodiscard]] int EmitFileName(SFStream& stream, const char* name) noexcept;
[[nodiscard]] int EmitName(SFStream& stream, const char* name, int level) noexcept;
[[nodiscard]] int EmitOffset(SFStream& stream, std::uint32_t offset) noexcept;
[[nodiscard]] int EmitOffset64(SFStream& stream, std::uint64_t offset) noexcept;
[[nodiscard]] int EmitSize(SFStream& stream, std::uint32_t size) noexcept;
// Nothing and 0 for a null pointer; values longer than 255 bytes keep their first 255.
[[nodiscard]] int EmitValue(SFStream& stream, std::uint32_t length, const void* bytes,
                            int kind) noexcept;
[[nodiscard]] int EmitDescription(SFStream& stream, const char* text) noexcept;
[[nodiscard]] int EmitDetail(SFStream& stream, const char* text) noexcept;
[[nodiscard]] int EmitLevelMark(SFStream& stream, int level) noexcept;

// Items: name, offset and size records, then a value record of length size (clipped to 255)
// when bytes is not null. A positive result on success; -1 when the stream refuses the item,
// none of whose records is then written.
[[nodiscard]] int EmitItem(SFStream& stream, const char* name, int level, std::uint32_t offset,
                           std::uint32_t size, const void* bytes, int kind) noexcept;
[[nodiscard]] int EmitItem64(SFStream& stream, const char* name, int level, std::uint64_t offset,
                             std::uint32_t size, const void* bytes, int kind) noexcept;
// Fixed-size fields: the low 1, 2 or 4 bytes of value, least significant first.
[[nodiscard]] int EmitItem8(SFStream& stream, const char* name, int level, std::uint32_t offset,
                            std::uint32_t value) noexcept;
[[nodiscard]] int EmitItem16(SFStream& stream, const char* name, int level, std::uint32_t offset,
                             std::uint32_t value) noexcept;
[[nodiscard]] int EmitItem16K3(SFStream& stream, const char* name, int level, std::uint32_t offset,
                               std::uint32_t value) noexcept;
[[nodiscard]] int EmitItem32(SFStream& stream, const char* name, int level, std::uint32_t offset,
                             std::uint32_t value) noexcept;
[[nodiscard]] int EmitItem32K3(SFStream& stream, const char* name, int level, std::uint32_t offset,
                               std::uint32_t value) noexcept;

}  // namespace zda
