// A file format the plug-in analyses, as the driver and the support probe see it: one row of the
// plug-in's format table (plugin/formats.cpp) with the format's two entry points. The driver and
// the probe ask the rows in table order and take the first that recognises the file; nothing
// below the formats knows any of them.
#pragma once

#include <cstdint>
#include <span>

#include "analysis/analyzer_context.h"
#include "error/failure.h"
#include "stream/input_file.h"

namespace zda {

inline constexpr std::uint32_t PROBE_FIRST_BYTES = 4;

// What a format is recognised by: the first bytes of the file and the extension of its name.
struct ProbeInput {
  std::uint8_t first[PROBE_FIRST_BYTES];
  std::uint32_t firstCount;  // how many of them arrived: fewer only for a shorter file
  const char* extension;     // lower-cased from a path; as the host gave it in a probe buffer
};

struct FormatModule {
  // What ZDA_IsSupported answers for a file of this format.
  std::uint32_t probeAnswer;
  // Whether the file is of this format.
  bool (*probe)(const ProbeInput& input) noexcept;
  // Writes the format's items into the context's stream from the file, positioned at its first
  // byte, and fills the report summary once every item is written.
  Status (*analyse)(AnalyzerContext& context, InputFile& file, const ProbeInput& input) noexcept;
};

using FormatTable = std::span<const FormatModule>;

// The first row of the table that recognises the input, or null.
[[nodiscard]] const FormatModule* FindFormat(FormatTable formats, const ProbeInput& input) noexcept;

}  // namespace zda
