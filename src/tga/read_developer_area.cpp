#include <cstdint>
#include <cstring>

#include "analysis/analyzer_context.h"
#include "error/last_error.h"
#include "stream/item_records.h"
#include "stream/pooled_list.h"
#include "tga/tga_layout.h"
#include "tga/tga_step_io.h"

namespace zda {
namespace {

// The deepest base level the step accepts: the directory writes its entries one level below its
// base, and no group may reach LEVEL_FIELD.
constexpr int TGA_MAX_DEVELOPER_LEVEL = 12;

using DeveloperEntryList = PooledList<TgaDeveloperEntry>;

// An entry's name: the prefix, the index in decimal and a closing bracket. Written by hand, as
// a directory may name 65535 entries twice over and formatting each through snprintf cost more
// than reading the entry.
struct IndexedName {
  char text[32];
};

IndexedName NameWithIndex(const char* prefix, int index) noexcept {
  IndexedName name;
  std::size_t length = std::strlen(prefix);  // one of the two prefixes, 9 bytes at most
  std::memcpy(name.text, prefix, length);
  char digits[10];  // an unsigned 32-bit number has at most 10
  int count = 0;
  auto value = static_cast<std::uint32_t>(index);  // indices count up from 0
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (count > 0) name.text[length++] = digits[--count];
  name.text[length++] = ']';
  name.text[length] = '\0';
  return name;
}

// No part of the developer area may pass the extension area, or the footer when there is none.
std::int64_t DeveloperAreaLimit(const TgaFooterInfo& info) noexcept {
  return info.extensionAreaOffset != 0 ? info.extensionAreaOffset : info.footerOffset;
}

// One 10-byte entry: its group item, its three fields, and the entry kept for the field list.
bool ReadDirectoryEntry(SFStream& stream, InputFile& file, int level, int index, std::int64_t limit,
                        DeveloperEntryList& entries) noexcept {
  const std::int64_t at = file.Tell();
  if (TGA_DEVELOPER_ENTRY_SIZE > limit - at) {
    SetPluginError(PLUGIN_ERR_FORMAT);
    return false;
  }
  const IndexedName name = NameWithIndex(tga_names::TAG_ENTRY_PREFIX, index);
  if (EmitItem(stream, name.text, level + 1, static_cast<std::uint32_t>(at),
               TGA_DEVELOPER_ENTRY_SIZE, nullptr, VALUE_KIND_INTEGER) <= 0) {
    return false;
  }
  std::uint16_t tag = 0;
  TgaDeveloperEntry entry{};
  FieldCursor field(stream, file, PLUGIN_ERR_DEVELOPER_AREA);
  if (!field.Word(tga_names::TAG_VALUE, VALUE_KIND_INTEGER, &tag) ||
      !field.Long(tga_names::BYTE_OFFSET, &entry.fieldOffset) ||
      !field.Long(tga_names::FIELD_SIZE, &entry.fieldSize)) {
    return false;
  }
  entry.tag = tag;
  if (entries.AddTail(entry) == nullptr) {
    SetPluginError(PLUGIN_ERR_ALLOCATION);
    return false;
  }
  return true;
}

// The fields in directory order, each shown only by its position and size.
bool EmitDeveloperFields(SFStream& stream, int level, std::int64_t limit,
                         const DeveloperEntryList& entries) noexcept {
  if (entries.Count() == 0) return true;
  if (EmitName(stream, tga_names::DEVELOPER_DIRECTORIES, level) <= 0) return false;
  int index = 0;
  for (const DeveloperEntryList::Node* node = entries.Head(); node != nullptr;
       node = node->next, ++index) {
    const TgaDeveloperEntry& entry = node->payload;
    if (entry.fieldSize > limit - std::int64_t{entry.fieldOffset}) {
      SetPluginError(PLUGIN_ERR_DEVELOPER_AREA);
      return false;
    }
    const IndexedName name = NameWithIndex(tga_names::DIRECTORY_FIELD_PREFIX, index);
    if (EmitItem(stream, name.text, LEVEL_FIELD, entry.fieldOffset, entry.fieldSize, nullptr,
                 VALUE_KIND_INTEGER) <= 0) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The directory is read entry by entry, then the fields it points to are listed; the fields'
// contents are never read. Bytes between the image data and the directory, or between fields,
// get no item.
int AnalyzerContext::ReadDeveloperArea(InputFile* file, int level,
                                       const TgaFooterInfo* info) noexcept {
  if (file == nullptr || info == nullptr) {
    SetPluginError(PLUGIN_ERR_ARGUMENT);
    return 0;
  }
  if (level > TGA_MAX_DEVELOPER_LEVEL) {
    SetPluginError(PLUGIN_ERR_LEVEL);
    return 0;
  }
  const std::uint32_t directory = info->developerDirectoryOffset;
  if (directory == 0) return 1;
  const std::int64_t limit = DeveloperAreaLimit(*info);
  // The tag count is part of the area too: a count word that would cross the limit takes its high
  // byte from what follows, so that directory is refused like one that starts at the limit.
  if (TGA_DEVELOPER_COUNT_SIZE > limit - std::int64_t{directory} ||
      info->imageDataEnd > directory) {
    SetPluginError(PLUGIN_ERR_TGA_FOOTER);
    return 0;
  }
  InputFile& in = *file;
  if (!SeekAbsolute(in, directory)) return 0;

  SFStream& out = *stream;
  if (EmitName(out, tga_names::DEVELOPER_FIELDS, level) <= 0) return 0;
  std::uint16_t tagCount = 0;
  FieldCursor field(out, in, PLUGIN_ERR_DEVELOPER_AREA);
  if (!field.Word(tga_names::NUMBER_OF_TAGS, VALUE_KIND_INTEGER, &tagCount)) return 0;
  DeveloperEntryList entries;  // released on every way out
  for (int index = 0; index < tagCount; ++index) {
    if (!ReadDirectoryEntry(out, in, level, index, limit, entries)) return 0;
  }
  return EmitDeveloperFields(out, level, limit, entries) ? 1 : 0;
}

}  // namespace zda
