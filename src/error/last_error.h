// The process-wide last-error state: the most recently recorded code and the message table it
// belongs to. A failure travels up the analysis as a value (error/failure.h); its code is
// recorded here once, where the analysis ends.
#pragma once

#include <cstdint>

namespace zda {

enum class MessageTable : std::uint32_t {
  NONE = 0,  // nothing recorded since the library loaded
  PLUGIN = 1,
  STREAM = 2,
};

// Codes of the plug-in's own message table.
inline constexpr std::int32_t PLUGIN_OK = 0;
inline constexpr std::int32_t PLUGIN_ERR_ARGUMENT = 1;
inline constexpr std::int32_t PLUGIN_ERR_ALLOCATION = 2;
inline constexpr std::int32_t PLUGIN_ERR_STREAM = 3;  // a read that failed outright
inline constexpr std::int32_t PLUGIN_ERR_FILE_OPEN = 4;
inline constexpr std::int32_t PLUGIN_ERR_FILE_READ = 5;  // a seek that failed
inline constexpr std::int32_t PLUGIN_ERR_FORMAT = 6;
inline constexpr std::int32_t PLUGIN_ERR_LEVEL = 7;      // no text of its own
inline constexpr std::int32_t PLUGIN_ERR_TOO_LARGE = 8;  // no text of its own
inline constexpr std::int32_t PLUGIN_ERR_SIGNATURE = 11;
inline constexpr std::int32_t PLUGIN_ERR_TGA_HEADER = 12;
inline constexpr std::int32_t PLUGIN_ERR_TGA_FOOTER = 13;
inline constexpr std::int32_t PLUGIN_ERR_IMAGE_DATA = 14;
inline constexpr std::int32_t PLUGIN_ERR_DEVELOPER_AREA = 15;
inline constexpr std::int32_t PLUGIN_ERR_EXTENSION_AREA = 16;

struct LastError {
  std::int32_t code = 0;
  MessageTable table = MessageTable::NONE;
};

// The last call wins; nothing else writes the state.
void RecordLastError(MessageTable table, std::int32_t code) noexcept;
[[nodiscard]] const LastError& CurrentLastError() noexcept;

}  // namespace zda
