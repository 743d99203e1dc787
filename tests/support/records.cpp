#include "support/records.h"

#include "format/record_format.h"

namespace zda::test {

std::optional<std::vector<Record>> SplitRecords(const Bytes& block) {
  std::vector<Record> records;
  std::size_t at = 0;
  while (at < block.size()) {
    if (block.size() - at < 2) return std::nullopt;
    const std::size_t length = block[at];
    const std::uint8_t type = block[at + 1];
    at += 2;
    if (block.size() - at < length) return std::nullopt;
    records.push_back({type, Bytes(block.begin() + static_cast<std::ptrdiff_t>(at),
                                   block.begin() + static_cast<std::ptrdiff_t>(at + length))});
    at += length;
  }
  return records;
}

namespace {

std::uint64_t Number(const Bytes& bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
  return value;
}

namespace format = zda::record_format;

int KindOf(std::uint8_t type) {
  const auto kind = format::ValueKindOf(type);
  return kind ? static_cast<int>(*kind) : -1;
}

}  // namespace

std::optional<std::vector<Item>> ParseItems(const Bytes& block) {
  const auto records = SplitRecords(block);
  if (!records) return std::nullopt;
  return GroupItems(*records);
}

std::optional<std::vector<Item>> GroupItems(const std::vector<Record>& records) {
  std::vector<Item> items;
  for (const Record& record : records) {
    if (format::IsName(record.type)) {
      Item& item = items.emplace_back();
      item.name.assign(record.payload.begin(), record.payload.end());
      item.level = format::LevelOf(record.type);
      continue;
    }
    if (format::IsLevelMark(record.type)) {
      Item& mark = items.emplace_back();
      mark.levelMark = true;
      mark.level = format::LevelOf(record.type);
      continue;
    }
    if (items.empty() || items.back().levelMark) return std::nullopt;
    Item& item = items.back();
    const bool isText = record.type == format::DESCRIPTION || record.type == format::DETAIL;
    const std::string text =
        isText ? std::string(record.payload.begin(), record.payload.end()) : std::string();
    switch (record.type) {
      case format::OFFSET:
      case format::OFFSET64:
        item.offset = Number(record.payload);
        break;
      case format::SIZE:
        item.size = static_cast<std::uint32_t>(Number(record.payload));
        break;
      case format::DESCRIPTION:
        item.descriptions.push_back(text);
        break;
      case format::DETAIL:
        item.details.push_back(text);
        break;
      default:
        if (KindOf(record.type) < 0) return std::nullopt;
        item.valueKind = KindOf(record.type);
        item.value = record.payload;
    }
  }
  return items;
}

std::uint32_t ValueNumber(const Item& item) {
  return static_cast<std::uint32_t>(Number(item.value));
}

std::string ValueText(const Item& item) {
  return std::string(item.value.begin(), item.value.end());
}

}  // namespace zda::test
