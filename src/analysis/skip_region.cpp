/*
 * Writes one item for a run of bytes, moves the file past it and answers the bytes skipped.
 */
#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"

namespace zda {

std::int64_t AnalyzerContext::SkipRegion(InputFile& file, const char* name,
                                         std::uint32_t count) noexcept {
  if (count == 0) return 0;
  const auto offset = static_cast<std::uint32_t>(file.Tell());
  if (EmitItem(*stream, name, LEVEL_FIELD, offset, count, nullptr, VALUE_KIND_INTEGER) <= 0) {
    // A refused item answers 0 like an empty region, with the position unmoved.
    return 0;
  }
  if (file.Seek(count, platform::SEEK_FROM_CURRENT) < 0) {
    SetPluginError(PLUGIN_ERR_FILE_READ);
    return -1;
  }
  return count;
}

}  // namespace zda
