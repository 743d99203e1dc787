/*
 * Looks for a footer in the last TGA_FOOTER_SIZE bytes of the file and, when its signature
 * matches, has the areas it points to read before the footer's own items are written. The position
 * and the two offsets travel in one TgaFooterInfo, from which both area readers take their limits.
 * A file with no footer counts as success, not as a failure.
 */
#include <cstring>

#include "stream/item_records.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

namespace zda {
namespace {

// The deepest base level the step accepts: the footer writes only at its base level, and no group
// may reach LEVEL_FIELD.
constexpr int TGA_MAX_FOOTER_LEVEL = 13;

// The footer's items, from the values already read: the file is not read again.
bool EmitFooterItems(FieldCursor& field, int level, const TgaFooterInfo& info,
                     const std::uint8_t* signature) noexcept {
  namespace n = tga_names;
  SFStream& stream = field.stream();
  const std::uint32_t at = info.footerOffset;
  // The extension area offset is the footer's first field, so its item shares the footer's own
  // position.
  return field.Written(EmitItem(stream, n::FILE_FOOTER, level, at, TGA_FOOTER_SIZE, nullptr,
                                VALUE_KIND_INTEGER),
                       n::FILE_FOOTER) &&
         field.Written(EmitItem32K3(stream, n::EXTENSION_AREA_OFFSET, LEVEL_FIELD, at,
                                    info.extensionAreaOffset),
                       n::EXTENSION_AREA_OFFSET) &&
         field.Written(
             EmitItem32K3(stream, n::DEVELOPER_DIRECTORY_OFFSET, LEVEL_FIELD,
                          at + TGA_FOOTER_DEVELOPER_OFFSET_AT, info.developerDirectoryOffset),
             n::DEVELOPER_DIRECTORY_OFFSET) &&
         field.Written(EmitItem(stream, n::SIGNATURE, LEVEL_FIELD, at + TGA_FOOTER_SIGNATURE_AT,
                                TGA_SIGNATURE_SIZE, signature, VALUE_KIND_TEXT),
                       n::SIGNATURE);
}

}  // namespace

Status ReadTgaFooter(AnalyzerContext& context, InputFile& file, int level,
                     TgaFooterInfo& info) noexcept {
  namespace n = tga_names;
  if (level > TGA_MAX_FOOTER_LEVEL)
    return LevelTooDeep(n::FILE_FOOTER, level, TGA_MAX_FOOTER_LEVEL);
  const std::int64_t start = file.Tell();
  // Too little room after the current position means no footer: info and the position stay
  // untouched. The check also keeps the subtraction below from wrapping.
  if (std::int64_t{context.fileSize} - start < TGA_FOOTER_SIZE) return {};

  info.footerOffset = context.fileSize - TGA_FOOTER_SIZE;
  FieldCursor field(context, file, PLUGIN_ERR_TGA_FOOTER, n::FILE_FOOTER);
  std::uint8_t signature[TGA_SIGNATURE_SIZE];
  if (!field.SeekTo(info.footerOffset, nullptr) ||
      !field.ReadLong(n::EXTENSION_AREA_OFFSET, &info.extensionAreaOffset) ||
      !field.ReadLong(n::DEVELOPER_DIRECTORY_OFFSET, &info.developerDirectoryOffset) ||
      !field.ReadBytes(n::SIGNATURE, signature, TGA_SIGNATURE_SIZE)) {
    return field.status();
  }
  if (std::memcmp(signature, TGA_SIGNATURE_PREFIX, TGA_SIGNATURE_PREFIX_LENGTH) != 0) {
    // Reading the candidate footer moved the file, so the position goes back to where the caller
    // had it.
    if (!field.SeekTo(start, nullptr)) return field.status();
    info.footerOffset = 0;
    return {};
  }

  // The areas' items come before the footer's, in file order.
  if (info.developerDirectoryOffset != 0) {
    // Both offsets must be read by now: the developer area ends at the extension area when there
    // is one.
    if (const Status area = ReadDeveloperArea(context, file, level, info); !area.ok()) return area;
  }
  if (info.extensionAreaOffset != 0) {
    if (const Status area = ReadExtensionArea(context, file, level, info); !area.ok()) return area;
  }
  (void)EmitFooterItems(field, level, info, signature);
  // The cursor holds any failure from the items, so the result above can be dropped.
  return field.status();
}

}  // namespace zda
