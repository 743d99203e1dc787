#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

namespace zda {

std::int64_t AnalyzerContext::SkipColorMap(InputFile* file, std::uint32_t* remaining,
                                           const TgaHeader* header) noexcept {
  if (!HasStepArguments(file, remaining, header)) return -1;
  if (header->colorMapType == 0) return 0;
  // Each entry takes whole bytes; the first entry index plays no part in the size.
  const std::int64_t entryBytes = (header->colorMapEntrySize + 7) / 8;
  const std::int64_t size = entryBytes * header->colorMapLength;
  if (size < 0 || size > *remaining) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return -1;
  }
  const auto count = static_cast<std::uint32_t>(size);
  if (SkipRegion(*file, tga_names::COLOR_MAP_DATA, count) != size) return -1;
  *remaining -= count;
  return size;
}

}  // namespace zda
