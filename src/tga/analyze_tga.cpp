#include "analysis/analyzer_context.h"

namespace zda {

// Placeholder until the TGA steps land: accepts the file without items.
int AnalyzerContext::AnalyzeTga(InputFile& /*file*/, int /*level*/,
                                std::uint32_t /*remaining*/) noexcept {
  return 1;
}

}  // namespace zda
