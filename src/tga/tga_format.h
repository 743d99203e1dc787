// The Truevision TGA format as the driver and the support probe see it: a file is TGA by the
// extension of its name alone, and is analysed from its header to its footer.
#pragma once

#include <cstdint>

#include "analysis/format_module.h"
#include "format/plugin_interface.h"

namespace zda {

// What ZDA_IsSupported answers for a TGA file.
using plugin_interface::PROBE_TGA;

// Whether the extension is ".tga", byte for byte.
[[nodiscard]] bool ProbeTga(const ProbeInput& input) noexcept;
// The TGA sequence at the driver's base level, over the whole file.
[[nodiscard]] Status AnalyzeTgaFile(AnalyzerContext& context, InputFile& file,
                                    const ProbeInput& input) noexcept;

}  // namespace zda
