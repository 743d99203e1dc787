// Writes analysed-data blocks record by record, for tests of the host's decoder and views. The
// type bytes come from the shared record format; tests that must guard the values themselves
// spell them as literals.
#pragma once

#include <cstdint>
#include <string>

#include "format/record_format.h"
#include "support/temp_files.h"

namespace zda::test {

class BlockBuilder {
 public:
  // Tag word: payload length, then the type byte.
  BlockBuilder& Record(std::uint8_t type, const Bytes& payload) {
    bytes_.push_back(static_cast<std::uint8_t>(payload.size()));
    bytes_.push_back(type);
    bytes_.insert(bytes_.end(), payload.begin(), payload.end());
    return *this;
  }
  BlockBuilder& Name(const std::string& name, int level) {
    return Record(record_format::WithLevel(record_format::NAME, level), Text(name));
  }
  BlockBuilder& Offset(std::uint32_t offset) {
    Bytes payload;
    PutU32LE(payload, offset);
    return Record(record_format::OFFSET, payload);
  }
  BlockBuilder& Offset64(std::uint64_t offset) {
    Bytes payload;
    PutU32LE(payload, static_cast<std::uint32_t>(offset));
    PutU32LE(payload, static_cast<std::uint32_t>(offset >> 32));
    return Record(record_format::OFFSET64, payload);
  }
  BlockBuilder& Size(std::uint32_t size) {
    Bytes payload;
    PutU32LE(payload, size);
    return Record(record_format::SIZE, payload);
  }
  BlockBuilder& Value(std::uint8_t type, const Bytes& bytes) { return Record(type, bytes); }
  BlockBuilder& Description(const std::string& text) {
    return Record(record_format::DESCRIPTION, Text(text));
  }
  BlockBuilder& Detail(const std::string& text) {
    return Record(record_format::DETAIL, Text(text));
  }
  BlockBuilder& LevelMark(int level) {
    return Record(record_format::WithLevel(record_format::LEVEL_MARK, level), {});
  }
  // An item without a value: name, offset, size.
  BlockBuilder& Item(const std::string& name, int level, std::uint32_t offset, std::uint32_t size) {
    return Name(name, level).Offset(offset).Size(size);
  }
  // A field whose value is its own bytes; kind 0 unless given.
  BlockBuilder& Field(
      const std::string& name, std::uint32_t offset, const Bytes& value,
      std::uint8_t type = record_format::ValueType(record_format::ValueKind::INTEGER)) {
    return Item(name, record_format::LEVEL_FIELD, offset, static_cast<std::uint32_t>(value.size()))
        .Value(type, value);
  }

  operator const Bytes&() const { return bytes_; }

 private:
  static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
  Bytes bytes_;
};

}  // namespace zda::test
