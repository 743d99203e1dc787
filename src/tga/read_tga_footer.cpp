#include <cstring>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/readers.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

namespace zda {
namespace {

// The deepest base level the step accepts: the footer writes only at its base level, and no group
// may reach LEVEL_FIELD.
constexpr int TGA_MAX_FOOTER_LEVEL = 13;

// The footer's items, from the values already read: the file is not read again.
bool EmitFooterItems(SFStream& stream, int level, const TgaFooterInfo& info,
                     const std::uint8_t* signature) noexcept {
  const std::uint32_t at = info.footerOffset;
  return EmitItem(stream, tga_names::FILE_FOOTER, level, at, TGA_FOOTER_SIZE, nullptr,
                  VALUE_KIND_INTEGER) > 0 &&
         EmitItem32K3(stream, tga_names::EXTENSION_AREA_OFFSET, LEVEL_FIELD, at,
                      info.extensionAreaOffset) > 0 &&
         EmitItem32K3(stream, tga_names::DEVELOPER_DIRECTORY_OFFSET, LEVEL_FIELD,
                      at + TGA_FOOTER_DEVELOPER_OFFSET_AT, info.developerDirectoryOffset) > 0 &&
         EmitItem(stream, tga_names::SIGNATURE, LEVEL_FIELD, at + TGA_FOOTER_SIGNATURE_AT,
                  TGA_SIGNATURE_SIZE, signature, VALUE_KIND_TEXT) > 0;
}

}  // namespace

// A file that does not end in a footer passes untouched: nothing written, the position where it
// was, footerOffset 0.
int AnalyzerContext::ReadTgaFooter(InputFile* file, int level, TgaFooterInfo* info) noexcept {
  if (file == nullptr || info == nullptr) {
    SetPluginError(PLUGIN_ERR_ARGUMENT);
    return 0;
  }
  if (level > TGA_MAX_FOOTER_LEVEL) {
    SetPluginError(PLUGIN_ERR_LEVEL);
    return 0;
  }
  InputFile& in = *file;
  const std::int64_t start = in.Tell();
  if (std::int64_t{fileSize} - start < TGA_FOOTER_SIZE) return 1;

  info->footerOffset = fileSize - TGA_FOOTER_SIZE;
  if (!SeekAbsolute(in, info->footerOffset)) return 0;
  std::uint8_t signature[TGA_SIGNATURE_SIZE];
  const bool read = FieldArrived(byteOrderReaders.ReadU32(in, &info->extensionAreaOffset), 4,
                                 PLUGIN_ERR_TGA_FOOTER) &&
                    FieldArrived(byteOrderReaders.ReadU32(in, &info->developerDirectoryOffset), 4,
                                 PLUGIN_ERR_TGA_FOOTER) &&
                    FieldArrived(ReadBytes(in, TGA_SIGNATURE_SIZE, signature), TGA_SIGNATURE_SIZE,
                                 PLUGIN_ERR_TGA_FOOTER);
  if (!read) return 0;
  if (std::memcmp(signature, TGA_SIGNATURE_PREFIX, TGA_SIGNATURE_PREFIX_LENGTH) != 0) {
    if (!SeekAbsolute(in, start)) return 0;
    info->footerOffset = 0;
    return 1;
  }

  // The areas' items come before the footer's, in file order.
  if (info->developerDirectoryOffset != 0 && ReadDeveloperArea(file, level, info) == 0) return 0;
  if (info->extensionAreaOffset != 0 && ReadExtensionArea(file, level, info) == 0) return 0;
  return EmitFooterItems(*stream, level, *info, signature) ? 1 : 0;
}

}  // namespace zda
