#include "support/records.h"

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

int KindOf(std::uint8_t type) {
  switch (type) {
    case 0x2F:
      return 0;
    case 0x3F:
      return 1;
    case 0x4F:
      return 2;
    case 0x8F:
      return 3;
    case 0x9F:
      return 4;
    case 0xAF:
      return 5;
    default:
      return -1;
  }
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
    const int high = record.type >> 4;
    if (high == 0x5) {
      Item& item = items.emplace_back();
      item.name.assign(record.payload.begin(), record.payload.end());
      item.level = record.type & 0x0F;
      continue;
    }
    if (high == 0xE) {
      Item& mark = items.emplace_back();
      mark.levelMark = true;
      mark.level = record.type & 0x0F;
      continue;
    }
    if (items.empty() || items.back().levelMark) return std::nullopt;
    Item& item = items.back();
    const std::string text = high == 0x6 || high == 0x7
                                 ? std::string(record.payload.begin(), record.payload.end())
                                 : std::string();
    switch (record.type) {
      case 0x0F:
      case 0xBF:
        item.offset = Number(record.payload);
        break;
      case 0x1F:
        item.size = static_cast<std::uint32_t>(Number(record.payload));
        break;
      case 0x6F:
        item.descriptions.push_back(text);
        break;
      case 0x7F:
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
