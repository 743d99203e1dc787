// The two message tables behind the last-error state, in Japanese and English, and the language
// selector that picks the column. Japanese texts are code page 932 bytes, as the host displays
// them in the ANSI code page.
#pragma once

#include <cstddef>
#include <cstdint>

#include "format/plugin_interface.h"

namespace zda {

using plugin_interface::LANGUAGE_ENGLISH;
using plugin_interface::LANGUAGE_JAPANESE;  // in force when the library loads

// The longest text with its NUL (the Japanese text of plug-in code 6); the host's message
// buffer must hold at least this many bytes.
using plugin_interface::MESSAGE_BUFFER_SIZE;

// Stores LANGUAGE_JAPANESE or LANGUAGE_ENGLISH and answers 1; any other value selects Japanese
// and answers 0.
[[nodiscard]] int SelectLanguage(std::uint32_t language) noexcept;
[[nodiscard]] std::uint32_t CurrentLanguage() noexcept;

// The text of a code in the selected language. Every plug-in code has one (codes without a row
// of their own, negative ones included, read as the unknown-error row); so does every stream
// code, the ones the stream never records reading as its unknown-error row.
[[nodiscard]] const char* PluginMessageText(std::int32_t code) noexcept;
[[nodiscard]] const char* StreamMessageText(std::int32_t code) noexcept;

// The lookups behind ZDA_GetLastErrMsg: the text and its NUL into message, nothing beyond.
void CopyPluginMessage(char* message, std::int32_t code) noexcept;
void CopyStreamMessage(char* message, std::int32_t code) noexcept;

}  // namespace zda
