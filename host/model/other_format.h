// What a file named as a TGA file is when its first bytes are another format's signature: a PNG,
// JPEG, GIF, BMP or DDS image, an HTML document or text. The plug-in knows a TGA file only by its
// name and reads whatever it is given as one, so such a file fails with a TGA reason that says
// nothing of what it is; zda-dump names it by its signature instead.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "file_bytes.h"

namespace zda::dump {

// The probe's answer for a file it takes for TGA, by its name.
inline constexpr std::uint32_t PROBE_ANSWER_TGA = 2;

// "a PNG image", ...; empty when bytes (the first bytes of a file of fileSize bytes) hold none of
// the signatures.
std::optional<std::string> OtherFormat(std::span<const unsigned char> bytes,
                                       std::uint64_t fileSize);

// The same for a file of fileSize bytes (none when it was not measured).
std::optional<std::string> OtherFormatOfFile(FileBytes& file,
                                             std::optional<std::uint64_t> fileSize);

}  // namespace zda::dump
