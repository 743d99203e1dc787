// The records of the analysed-data block and the operations that write them. Every record is a
// tag word (payload length in the low byte, type in the high byte), stored least significant
// byte first, followed by its payload. Every number in the block is little-endian, whatever the
// byte order of the analysed file. The operations return -1 when the stream refuses a write;
// the stream has then recorded its own code.
#pragma once

#include <cstdint>

#include "stream/sf_stream.h"

namespace zda {

inline constexpr int LEVEL_FIELD = 14;
inline constexpr std::uint32_t RECORD_MAX_PAYLOAD = 255;

// Type bytes (high byte of the tag word).
inline constexpr std::uint8_t RECORD_NAME = 0x50;  // or'ed with the level
inline constexpr std::uint8_t RECORD_OFFSET = 0x0F;
inline constexpr std::uint8_t RECORD_OFFSET64 = 0xBF;
inline constexpr std::uint8_t RECORD_SIZE = 0x1F;
inline constexpr std::uint8_t RECORD_DESCRIPTION = 0x6F;
inline constexpr std::uint8_t RECORD_DETAIL = 0x7F;
inline constexpr std::uint8_t RECORD_LEVEL_MARK = 0xE0;  // or'ed with the level

// Value kinds and the type bytes they select; any other kind is written as kind 0.
inline constexpr int VALUE_KIND_INTEGER = 0;
inline constexpr int VALUE_KIND_TEXT = 1;
inline constexpr int VALUE_KIND_WORD = 3;
[[nodiscard]] std::uint8_t ValueTypeByte(int kind) noexcept;

// Single records. Names longer than 255 bytes are cut to their first 255 bytes so that the
// length byte always matches the payload.
int EmitFileName(SFStream& stream, const char* name) noexcept;
int EmitName(SFStream& stream, const char* name, int level) noexcept;
int EmitOffset(SFStream& stream, std::uint32_t offset) noexcept;
int EmitOffset64(SFStream& stream, std::uint64_t offset) noexcept;
int EmitSize(SFStream& stream, std::uint32_t size) noexcept;
// Nothing and 0 for a null pointer; values longer than 255 bytes keep their first 255.
int EmitValue(SFStream& stream, std::uint32_t length, const void* bytes, int kind) noexcept;
int EmitDescription(SFStream& stream, const char* text) noexcept;
int EmitDetail(SFStream& stream, const char* text) noexcept;
int EmitLevelMark(SFStream& stream, int level) noexcept;

// Items: name, offset and size records, then a value record of length size (clipped to 255)
// when bytes is not null. A positive result on success, -1 as soon as a record fails; records
// already written stay in the stream.
int EmitItem(SFStream& stream, const char* name, int level, std::uint32_t offset,
             std::uint32_t size, const void* bytes, int kind) noexcept;
int EmitItem64(SFStream& stream, const char* name, int level, std::uint64_t offset,
               std::uint32_t size, const void* bytes, int kind) noexcept;
// Fixed-size fields: the low 1, 2 or 4 bytes of value, least significant first.
int EmitItem8(SFStream& stream, const char* name, int level, std::uint32_t offset,
              std::uint32_t value) noexcept;
int EmitItem16(SFStream& stream, const char* name, int level, std::uint32_t offset,
               std::uint32_t value) noexcept;
int EmitItem16K3(SFStream& stream, const char* name, int level, std::uint32_t offset,
                 std::uint32_t value) noexcept;
int EmitItem32(SFStream& stream, const char* name, int level, std::uint32_t offset,
               std::uint32_t value) noexcept;
int EmitItem32K3(SFStream& stream, const char* name, int level, std::uint32_t offset,
                 std::uint32_t value) noexcept;

}  // namespace zda
