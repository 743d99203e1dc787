// The Sun raster format as the driver and the support probe see it: a file is a Sun raster by
// the magic number in its first four bytes, in either byte order, whatever its name.
#pragma once

#include <cstdint>

#include "analysis/format_module.h"
#include "format/plugin_interface.h"
#include "stream/readers.h"

namespace zda {

// What ZDA_IsSupported answers for a Sun raster file.
using plugin_interface::PROBE_SUN_RASTER;

// Whether the first four bytes are the magic number, stored big-endian or little-endian.
[[nodiscard]] bool ProbeSunRaster(const ProbeInput& input) noexcept;
// The analysis in the byte order the magic number is stored in.
[[nodiscard]] Status AnalyzeSunRasterFile(AnalyzerContext& context, InputFile& file,
                                          const ProbeInput& input) noexcept;

// The header, the colour map and the image data of a Sun raster of fileSize bytes whose words are
// stored in order; any bytes after them become "Unkown Data". Fills the report summary.
[[nodiscard]] Status AnalyzeSunRaster(AnalyzerContext& context, InputFile& file,
                                      std::uint32_t fileSize, ByteOrder order) noexcept;

}  // namespace zda
