/*
 * Rebuilds items from the flat record sequence of a block. ReadRecords walks the bytes and passes
 * each record to Take, where a name or level mark opens a new item and every other record fills in
 * the latest one.
 */
#include "support/records.h"

namespace zda::test {

namespace {

namespace format = zda::record_format;

using format::Record;
using format::RecordKind;

std::string Text(const Record& record) {
  return std::string(record.payload.begin(), record.payload.end());
}

void Take(const Record& record, std::vector<Item>& items) {
  if (record.kind == RecordKind::NAME || record.kind == RecordKind::LEVEL_MARK) {
    Item& item = items.emplace_back();
    item.levelMark = record.kind == RecordKind::LEVEL_MARK;
    item.level = format::LevelOf(record.type);
    if (!item.levelMark) item.name = Text(record);
    return;
  }
  Item& item = items.back();  // the reader hands over no record outside an item
  switch (record.kind) {
    case RecordKind::OFFSET:
    case RecordKind::OFFSET64:
      // One conversion serves both offset kinds, as the payload brings its own width.
      item.offset = format::LittleEndian(record.payload);
      break;
    case RecordKind::SIZE:
      item.size = static_cast<std::uint32_t>(format::LittleEndian(record.payload));
      break;
    case RecordKind::DESCRIPTION:
      item.descriptions.push_back(Text(record));
      break;
    case RecordKind::DETAIL:
      item.details.push_back(Text(record));
      break;
    default:
      // The kinds left over are values, so the type byte is expected to yield a value kind here.
      item.valueKind = static_cast<int>(*format::ValueKindOf(record.type));
      item.value.assign(record.payload.begin(), record.payload.end());
  }
}

}  // namespace

std::optional<std::vector<Item>> ParseItems(const Bytes& block, format::BlockPart part) {
  std::vector<Item> items;
  const format::ReadOutcome outcome =
      format::ReadRecords(block, part, [&](const Record& record) { Take(record, items); });
  // Items gathered before the bad record are discarded, so a caller never sees part of a block.
  if (!outcome.ok()) return std::nullopt;
  return items;
}

std::uint32_t ValueNumber(const Item& item) {
  return static_cast<std::uint32_t>(format::LittleEndian(item.value));
}

std::string ValueText(const Item& item) {
  return std::string(item.value.begin(), item.value.end());
}

}  // namespace zda::test
