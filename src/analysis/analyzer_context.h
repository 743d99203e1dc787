// The one record of an analysis: the stream it writes, the size of the file, and the report
// summary the analyser leaves for the text report. The driver, the format modules and their steps
// reach the stream and the summary through it.
#pragma once

#include <cstdint>

#include "stream/sf_stream.h"

namespace zda {

// File types and compressions of the summary.
inline constexpr std::int32_t FILE_TYPE_TGA = 0;
inline constexpr std::int32_t FILE_TYPE_SUN_RASTER = 1;
inline constexpr std::int32_t COMPRESSION_NONE = 0;
inline constexpr std::int32_t COMPRESSION_RLE = 1;
inline constexpr std::int32_t COMPRESSION_UNKNOWN = 10;

struct ReportSummary {
  std::int32_t fileType;
  std::int32_t imageType;  // as a TGA image type code; 20 and 28 for 1-bit Sun rasters
  std::int32_t paletteEntries;
  std::int32_t pixelDepth;
  std::int32_t imageWidth;
  std::int32_t imageHeight;
  std::int32_t compression;
  std::uint32_t summaryValid;  // 1 when the fields describe the file just analysed
};

// Files of this size or more are refused: every offset of the block is 32 bits wide.
inline constexpr std::int64_t FILE_SIZE_LIMIT = std::int64_t{1} << 32;

struct AnalyzerContext {
  SFStream* stream = nullptr;  // owned for the length of one analysis, null between analyses
  std::uint32_t fileSize = 0;
  ReportSummary summary{};
};

// The one instance of the process.
extern AnalyzerContext analyzerContext;

}  // namespace zda
