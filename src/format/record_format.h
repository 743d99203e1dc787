// The record format of the analysed-data block, shared by the plug-in that writes it, zda-dump
// that decodes it and the tests that read it back. Every record is a tag word (payload length in
// the low byte, type in the high byte), stored least significant byte first, followed by its
// payload; every number in the block is little-endian. This header holds values only: it
// includes nothing of the project, so that the host may use it without the plug-in's code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace zda::record_format {

// A tag word's payload length is one byte.
inline constexpr std::uint32_t MAX_PAYLOAD = 255;
inline constexpr std::size_t TAG_SIZE = 2;

// Names and level marks carry a level in the low nibble of their type byte; 14 is the level of
// the fields, the deepest any analyser writes.
inline constexpr std::uint8_t LEVEL_MASK = 0x0F;
inline constexpr std::uint8_t KIND_MASK = 0xF0;
inline constexpr int LEVEL_FIELD = 14;

// Type bytes (high byte of the tag word).
inline constexpr std::uint8_t NAME = 0x50;  // or'ed with the level
inline constexpr std::uint8_t OFFSET = 0x0F;
inline constexpr std::uint8_t OFFSET64 = 0xBF;
inline constexpr std::uint8_t SIZE = 0x1F;
inline constexpr std::uint8_t DESCRIPTION = 0x6F;
inline constexpr std::uint8_t DETAIL = 0x7F;
inline constexpr std::uint8_t LEVEL_MARK = 0xE0;  // or'ed with the level

// Payload lengths fixed by the type.
inline constexpr std::size_t OFFSET_LENGTH = 4;
inline constexpr std::size_t OFFSET64_LENGTH = 8;
inline constexpr std::size_t SIZE_LENGTH = 4;
inline constexpr std::size_t LEVEL_MARK_LENGTH = 0;

// Value records: six kinds, each with its own type byte.
enum class ValueKind : std::uint8_t {
  INTEGER = 0,
  TEXT = 1,
  KIND_2 = 2,
  WORD = 3,
  KIND_4 = 4,
  KIND_5 = 5,
};
inline constexpr std::uint8_t VALUE_TYPES[] = {0x2F, 0x3F, 0x4F, 0x8F, 0x9F, 0xAF};

[[nodiscard]] constexpr std::uint8_t ValueType(ValueKind kind) noexcept {
  return VALUE_TYPES[static_cast<std::uint8_t>(kind)];
}

// The kind a value record's type byte names, or nullopt when the type is no value type.
[[nodiscard]] constexpr std::optional<ValueKind> ValueKindOf(std::uint8_t type) noexcept {
  for (std::uint8_t kind = 0; kind < sizeof VALUE_TYPES; ++kind) {
    if (VALUE_TYPES[kind] == type) return static_cast<ValueKind>(kind);
  }
  return std::nullopt;
}

[[nodiscard]] constexpr std::uint8_t LevelOf(std::uint8_t type) noexcept {
  return type & LEVEL_MASK;
}

[[nodiscard]] constexpr bool IsName(std::uint8_t type) noexcept {
  return (type & KIND_MASK) == NAME;
}

[[nodiscard]] constexpr bool IsLevelMark(std::uint8_t type) noexcept {
  return (type & KIND_MASK) == LEVEL_MARK;
}

// The type byte of a name or level mark at level; levels keep their low 4 bits.
[[nodiscard]] constexpr std::uint8_t WithLevel(std::uint8_t type, int level) noexcept {
  return static_cast<std::uint8_t>(type | (static_cast<unsigned>(level) & LEVEL_MASK));
}

// The payload length the type requires, or nullopt when any length is allowed.
[[nodiscard]] constexpr std::optional<std::size_t> FixedLength(std::uint8_t type) noexcept {
  if (type == OFFSET) return OFFSET_LENGTH;
  if (type == SIZE) return SIZE_LENGTH;
  if (type == OFFSET64) return OFFSET64_LENGTH;
  if (IsLevelMark(type)) return LEVEL_MARK_LENGTH;
  return std::nullopt;
}

}  // namespace zda::record_format
