#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/readers.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

namespace zda {

std::int64_t AnalyzerContext::ReadImageId(InputFile* file, std::uint32_t* remaining,
                                          const TgaHeader* header, int shortReadCode) noexcept {
  if (!HasStepArguments(file, remaining, header)) return -1;
  const std::uint8_t length = header->idLength;
  if (length == 0) return 0;
  if (length > *remaining) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return -1;
  }
  std::uint8_t id[255];
  if (!FieldArrived(ReadBytes(*file, length, id), length, shortReadCode)) return -1;
  // The field's bytes as stored: no terminator is added or expected.
  if (EmitItem64(*stream, tga_names::IMAGE_ID, LEVEL_FIELD, FieldOffset(*file, length), length, id,
                 VALUE_KIND_TEXT) <= 0) {
    return -1;
  }
  *remaining -= length;
  return length;
}

}  // namespace zda
