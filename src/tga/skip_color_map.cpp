/*
 * Works out the colour map's size from entry size and length, refuses one that is negative or
 * exceeds the remaining bytes, then skips it and deducts it from the remaining count. With colour
 * map type 0 nothing is consumed.
 */
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {

Result<std::uint32_t> SkipColorMap(AnalyzerContext& context, InputFile& file,
                                   std::uint32_t& remaining, const TgaHeader& header) noexcept {
  if (header.colorMapType == 0) return 0u;
  // Each entry takes whole bytes; the first entry index plays no part in the size.
  const std::int64_t entryBytes = (header.colorMapEntrySize + 7) / 8;
  // The 64-bit product keeps its sign: 256 entries of 15 bits give 2 * 256 = 512, while a stored
  // length of 32768 counts as -32768 and gives -65536.
  const std::int64_t size = entryBytes * header.colorMapLength;
  const auto at = static_cast<std::uint64_t>(file.Tell());
  if (size < 0) {
    return PluginFailure(PLUGIN_ERR_FORMAT, Reason{.id = ReasonId::NEGATIVE_LENGTH,
                                                   .structure = tga_names::COLOR_MAP_DATA,
                                                   .field = tga_names::COLOR_MAP_LENGTH,
                                                   .offset = TGA_COLOR_MAP_LENGTH_AT,
                                                   .values = {header.colorMapLength}});
  }
  if (size > remaining) {
    return PluginFailure(PLUGIN_ERR_FORMAT,
                         Reason{.id = ReasonId::LARGER_THAN_FILE,
                                .structure = tga_names::COLOR_MAP_DATA,
                                .offset = at,
                                .size = static_cast<std::uint64_t>(size),
                                .values = {static_cast<std::int64_t>(at + remaining)}});
  }
  // Lossless, as size now lies between 0 and remaining.
  const auto count = static_cast<std::uint32_t>(size);
  const Status skipped = SkipRegion(context, file, tga_names::COLOR_MAP_DATA, count);
  if (!skipped.ok()) return skipped.failure();
  remaining -= count;
  return count;
}

}  // namespace zda
