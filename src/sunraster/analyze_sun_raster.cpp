#include "analysis/analyzer_context.h"

namespace zda {

// Placeholder until the Sun raster analyser lands: accepts the file without items.
int AnalyzerContext::AnalyzeSunRaster(InputFile& /*file*/, std::uint32_t /*analysedFileSize*/,
                                      int /*bigEndian*/) noexcept {
  return 1;
}

}  // namespace zda
