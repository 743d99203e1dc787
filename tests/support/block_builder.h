// Writes analysed-data blocks record by record, for tests of the host's decoder and views.
#pragma once

#include <cstdint>
#include <string>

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
    return Record(static_cast<std::uint8_t>(0x50 | level), Text(name));
  }
  BlockBuilder& Offset(std::uint32_t offset) {
    Bytes payload;
    PutU32LE(payload, offset);
    return Record(0x0F, payload);
  }
  BlockBuilder& Offset64(std::uint64_t offset) {
    Bytes payload;
    PutU32LE(payload, static_cast<std::uint32_t>(offset));
    PutU32LE(payload, static_cast<std::uint32_t>(offset >> 32));
    return Record(0xBF, payload);
  }
  BlockBuilder& Size(std::uint32_t size) {
    Bytes payload;
    PutU32LE(payload, size);
    return Record(0x1F, payload);
  }
  BlockBuilder& Value(std::uint8_t type, const Bytes& bytes) { return Record(type, bytes); }
  BlockBuilder& Description(const std::string& text) { return Record(0x6F, Text(text)); }
  BlockBuilder& Detail(const std::string& text) { return Record(0x7F, Text(text)); }
  BlockBuilder& LevelMark(int level) { return Record(static_cast<std::uint8_t>(0xE0 | level), {}); }
  // An item without a value: name, offset, size.
  BlockBuilder& Item(const std::string& name, int level, std::uint32_t offset, std::uint32_t size) {
    return Name(name, level).Offset(offset).Size(size);
  }
  // A field whose value is its own bytes; type 0x2F (kind 0) unless given.
  BlockBuilder& Field(const std::string& name, std::uint32_t offset, const Bytes& value,
                      std::uint8_t type = 0x2F) {
    return Item(name, 14, offset, static_cast<std::uint32_t>(value.size())).Value(type, value);
  }

  operator const Bytes&() const { return bytes_; }

 private:
  static Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }
  Bytes bytes_;
};

}  // namespace zda::test
