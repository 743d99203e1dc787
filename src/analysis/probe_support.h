// The host's question before an analysis: is this a file the plug-in can analyse? The probe
// looks only at the first four bytes, the size and the extension, records no code, and answers
// with the probe answer of the first format of the table that recognises the file.
#pragma once

#include <cstdint>

#include "analysis/format_module.h"

namespace zda {

inline constexpr std::uint32_t PROBE_UNSUPPORTED = 0;

// Layout of the memory-mode buffer that the host fills from the file.
inline constexpr std::int32_t PROBE_MIN_BUFFER_SIZE = 1110;
inline constexpr std::int64_t PROBE_SIZE_OFFSET = 2000;       // the file size, 32 bits
inline constexpr std::int64_t PROBE_EXTENSION_OFFSET = 2004;  // NUL-terminated, as given

// source is a path when isFile is non-zero, else the host's buffer of bufferSize bytes. The
// recognising format's answer, or PROBE_UNSUPPORTED (also when the source cannot be examined).
[[nodiscard]] std::uint32_t ProbeSupport(FormatTable formats, const char* source, int isFile,
                                         std::int32_t bufferSize) noexcept;

}  // namespace zda
