#include <cstdint>
#include <cstring>

#include "stream/item_records.h"
#include "stream/pooled_list.h"
#include "tga/tga_layout.h"
#include "tga/tga_steps.h"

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

// Where the directory may stand: its tag count is part of the area too, so a count word that
// would cross the limit (and take its high byte from what follows) is refused like a directory
// that starts at the limit; and it may not start inside the image data or before it.
Status CheckDirectoryPlace(const TgaFooterInfo& info, std::int64_t limit) noexcept {
  const std::uint32_t directory = info.developerDirectoryOffset;
  if (TGA_DEVELOPER_COUNT_SIZE > limit - std::int64_t{directory}) {
    return PluginFailure(PLUGIN_ERR_TGA_FOOTER, Reason{.id = ReasonId::DIRECTORY_PAST_LIMIT,
                                                       .structure = tga_names::DEVELOPER_FIELDS,
                                                       .field = tga_names::NUMBER_OF_TAGS,
                                                       .offset = directory,
                                                       .size = TGA_DEVELOPER_COUNT_SIZE,
                                                       .values = {limit}});
  }
  if (info.imageDataEnd > directory) {
    return PluginFailure(PLUGIN_ERR_TGA_FOOTER, Reason{.id = ReasonId::DIRECTORY_IN_IMAGE_DATA,
                                                       .structure = tga_names::DEVELOPER_FIELDS,
                                                       .offset = directory,
                                                       .values = {info.imageDataEnd}});
  }
  return {};
}

// One 10-byte entry: its group item, its three fields, and the entry kept for the field list.
bool ReadDirectoryEntry(FieldCursor& field, int level, int index, std::int64_t limit,
                        DeveloperEntryList& entries) noexcept {
  const std::int64_t at = field.file().Tell();
  if (TGA_DEVELOPER_ENTRY_SIZE > limit - at) {
    return field.Fail(
        PluginFailure(PLUGIN_ERR_FORMAT, Reason{.id = ReasonId::ENTRY_PAST_LIMIT,
                                                .structure = tga_names::DEVELOPER_FIELDS,
                                                .offset = static_cast<std::uint64_t>(at),
                                                .size = TGA_DEVELOPER_ENTRY_SIZE,
                                                .values = {limit, index}}));
  }
  const IndexedName name = NameWithIndex(tga_names::TAG_ENTRY_PREFIX, index);
  std::uint16_t tag = 0;
  TgaDeveloperEntry entry{};
  const bool read =
      field.Written(EmitItem(field.stream(), name.text, level + 1, static_cast<std::uint32_t>(at),
                             TGA_DEVELOPER_ENTRY_SIZE, nullptr, VALUE_KIND_INTEGER),
                    tga_names::DEVELOPER_FIELDS) &&
      field.Word(tga_names::TAG_VALUE, VALUE_KIND_INTEGER, &tag) &&
      field.Long(tga_names::BYTE_OFFSET, &entry.fieldOffset) &&
      field.Long(tga_names::FIELD_SIZE, &entry.fieldSize);
  if (!read) return false;
  entry.tag = tag;
  if (entries.AddTail(entry) != nullptr) return true;
  return field.Fail(
      PluginFailure(PLUGIN_ERR_ALLOCATION, Reason{.id = ReasonId::NO_MEMORY_FOR_ENTRY,
                                                  .structure = tga_names::DEVELOPER_FIELDS,
                                                  .values = {index}}));
}

// The fields in directory order, each shown only by its position and size.
bool EmitDeveloperFields(FieldCursor& field, int level, std::int64_t limit,
                         const DeveloperEntryList& entries) noexcept {
  namespace n = tga_names;
  if (entries.Count() == 0) return true;
  if (!field.Written(EmitName(field.stream(), n::DEVELOPER_DIRECTORIES, level),
                     n::DEVELOPER_DIRECTORIES)) {
    return false;
  }
  int index = 0;
  for (const DeveloperEntryList::Node* node = entries.Head(); node != nullptr;
       node = node->next, ++index) {
    const TgaDeveloperEntry& entry = node->payload;
    if (entry.fieldSize > limit - std::int64_t{entry.fieldOffset}) {
      return field.Fail(
          PluginFailure(PLUGIN_ERR_DEVELOPER_AREA, Reason{.id = ReasonId::FIELD_PAST_LIMIT,
                                                          .structure = n::DEVELOPER_DIRECTORIES,
                                                          .offset = entry.fieldOffset,
                                                          .size = entry.fieldSize,
                                                          .values = {limit, index}}));
    }
    const IndexedName name = NameWithIndex(n::DIRECTORY_FIELD_PREFIX, index);
    if (!field.Written(EmitItem(field.stream(), name.text, LEVEL_FIELD, entry.fieldOffset,
                                entry.fieldSize, nullptr, VALUE_KIND_INTEGER),
                       n::DEVELOPER_DIRECTORIES)) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The directory is read entry by entry, then the fields it points to are listed; the fields'
// contents are never read. Bytes between the image data and the directory, or between fields,
// get no item.
Status ReadDeveloperArea(AnalyzerContext& context, InputFile& file, int level,
                         const TgaFooterInfo& info) noexcept {
  namespace n = tga_names;
  if (level > TGA_MAX_DEVELOPER_LEVEL) {
    return LevelTooDeep(n::DEVELOPER_FIELDS, level, TGA_MAX_DEVELOPER_LEVEL);
  }
  const std::uint32_t directory = info.developerDirectoryOffset;
  if (directory == 0) return {};
  const std::int64_t limit = DeveloperAreaLimit(info);
  if (const Status placed = CheckDirectoryPlace(info, limit); !placed.ok()) return placed;

  FieldCursor field(context, file, PLUGIN_ERR_DEVELOPER_AREA, n::DEVELOPER_FIELDS);
  std::uint16_t tagCount = 0;
  if (!field.SeekTo(directory, nullptr) ||
      !field.Written(EmitName(field.stream(), n::DEVELOPER_FIELDS, level), n::DEVELOPER_FIELDS) ||
      !field.Word(n::NUMBER_OF_TAGS, VALUE_KIND_INTEGER, &tagCount)) {
    return field.status();
  }
  DeveloperEntryList entries;  // released on every way out
  for (int index = 0; index < tagCount; ++index) {
    if (!ReadDirectoryEntry(field, level, index, limit, entries)) return field.status();
  }
  (void)EmitDeveloperFields(field, level, limit, entries);
  return field.status();
}

}  // namespace zda
