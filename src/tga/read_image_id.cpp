#include "stream/item_records.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {

Result<std::uint32_t> ReadImageId(AnalyzerContext& context, InputFile& file,
                                  std::uint32_t& remaining, const TgaHeader& header) noexcept {
  const std::uint8_t length = header.idLength;
  if (length == 0) return 0u;
  const auto at = static_cast<std::uint64_t>(file.Tell());
  if (length > remaining) {
    return PluginFailure(PLUGIN_ERR_FORMAT,
                         Reason{.id = ReasonId::LARGER_THAN_FILE,
                                .structure = tga_names::IMAGE_ID,
                                .offset = at,
                                .size = length,
                                .values = {static_cast<std::int64_t>(at + remaining)}});
  }
  // A field the file cuts short counts as a broken header, whose ID length announced it.
  FieldCursor field(context, file, PLUGIN_ERR_TGA_HEADER, nullptr);
  std::uint8_t id[255];
  // The field's bytes as stored: no terminator is added or expected.
  if (!field.ReadBytes(tga_names::IMAGE_ID, id, length) ||
      !field.Written(EmitItem64(field.stream(), tga_names::IMAGE_ID, LEVEL_FIELD, at, length, id,
                                VALUE_KIND_TEXT),
                     tga_names::IMAGE_ID)) {
    return field.status().failure();
  }
  remaining -= length;
  return length;
}

}  // namespace zda
