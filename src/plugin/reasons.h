// The reason of a failure in words, in English or Japanese, beside the plug-in's messages. The
// exports never hand a reason to the host; zda-dump, which runs the same analysis to explain a
// failure, words it with these templates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "error/failure.h"

namespace zda {

// How a reason's number is shown: a count ("9,216"), a signed number, or a file offset in
// hexadecimal and decimal ("0x1388 (5,000)").
enum class ValueForm : std::uint8_t { COUNT, SIGNED, OFFSET };

// The reason in words, in the language given (LANGUAGE_ENGLISH; any other value Japanese, in
// code page 932), into out with its NUL, cut at a character boundary when out is too small. The
// length written, without the NUL.
std::size_t FormatReason(const Reason& reason, std::uint32_t language, char* out,
                         std::size_t outSize) noexcept;
// A stable name of the kind of reason, for machine-readable output ("larger-than-file").
[[nodiscard]] const char* ReasonName(ReasonId id) noexcept;
// The name of the reason's value index (0 or 1), or null when the kind carries no such value.
[[nodiscard]] const char* ReasonValueName(ReasonId id, int index) noexcept;
[[nodiscard]] ValueForm ReasonValueForm(ReasonId id, int index) noexcept;
// Whether the kind of reason names a place in the file (its offset, and its size where not 0).
[[nodiscard]] bool ReasonHasPlace(ReasonId id) noexcept;

}  // namespace zda
