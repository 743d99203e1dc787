// The host's question before an analysis: is this a file the plug-in can analyse? The probe
// looks only at the first four bytes, the size and the extension, records no code, and answers
// with the probe answer of the first format of the table that recognises the file.
#pragma once

#include <cstdint>

#include "analysis/format_module.h"
#include "format/plugin_interface.h"

namespace zda {

using plugin_interface::PROBE_UNSUPPORTED;

// Layout of the memory-mode buffer that the host fills from the file, in the types the probe
// compares them in.
inline constexpr auto PROBE_MIN_BUFFER_SIZE =
    static_cast<std::int32_t>(plugin_interface::PROBE_MIN_BUFFER_SIZE);
inline constexpr auto PROBE_SIZE_OFFSET =  // the file size, 32 bits
    static_cast<std::int64_t>(plugin_interface::PROBE_SIZE_OFFSET);
inline constexpr auto PROBE_EXTENSION_OFFSET =  // NUL-terminated, as given
    static_cast<std::int64_t>(plugin_interface::PROBE_EXTENSION_OFFSET);

// source is a path when isFile is non-zero, else the host's buffer of bufferSize bytes. The
// recognising format's answer, or PROBE_UNSUPPORTED (also when the source cannot be examined).
[[nodiscard]] std::uint32_t ProbeSupport(FormatTable formats, const char* source, int isFile,
                                         std::int32_t bufferSize) noexcept;

}  // namespace zda
