// zda-dump's block decoder on an exact-size heap copy of the input, so that AddressSanitizer
// catches any read past the block's end. Whatever the bytes, the decoder keeps what it read
// before the first record that does not fit; writing the decoded items back as records must
// then give exactly the bytes up to that record (all of them when nothing was wrong), so that
// every record's length matches the payload the decoder took for it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "host/block_decoder.h"

namespace {

using zda::dump::Item;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

void PutTag(std::vector<std::uint8_t>& out, std::uint8_t type, std::size_t length) {
  Require(length <= 255, "a decoded payload longer than a length byte can say");
  out.push_back(static_cast<std::uint8_t>(length));
  out.push_back(type);
}

void PutNumber(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutBytes(std::vector<std::uint8_t>& out, const std::string& bytes) {
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::uint8_t ValueType(int kind) {
  static const std::uint8_t types[] = {0x2F, 0x3F, 0x4F, 0x8F, 0x9F, 0xAF};
  Require(kind >= 0 && kind <= 5, "a value kind outside 0 to 5");
  return types[kind];
}

// The records of one item, in the order the decoder accepts them.
void EncodeItem(const Item& item, std::vector<std::uint8_t>& out) {
  Require(item.level >= 0 && item.level <= 15, "a level outside 4 bits");
  if (item.levelMark) {
    PutTag(out, static_cast<std::uint8_t>(0xE0 | item.level), 0);
    return;
  }
  PutTag(out, static_cast<std::uint8_t>(0x50 | item.level), item.name.size());
  PutBytes(out, item.name);
  if (item.offset) {
    PutTag(out, item.wideOffset ? 0xBF : 0x0F, item.wideOffset ? 8 : 4);
    PutNumber(out, *item.offset, item.wideOffset ? 8 : 4);
  }
  if (item.size) {
    PutTag(out, 0x1F, 4);
    PutNumber(out, *item.size, 4);
  }
  if (item.value) {
    PutTag(out, ValueType(item.value->kind), item.value->bytes.size());
    PutBytes(out, item.value->bytes);
    (void)zda::dump::ValueNumber(*item.value);
  }
  for (const zda::dump::ItemText& text : item.texts) {
    PutTag(out, text.kind == zda::dump::TextKind::DESCRIPTION ? 0x6F : 0x7F, text.bytes.size());
    PutBytes(out, text.bytes);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const std::span<const std::uint8_t> block(copy.get(), size);
  const zda::dump::DecodedBlock decoded = zda::dump::DecodeBlock(block);

  std::vector<std::uint8_t> encoded;
  std::size_t lastOffset = 0;
  bool first = true;
  zda::dump::VisitItems(decoded.items, [&](const Item& item, int depth) {
    Require(depth <= 16, "a tree deeper than 4-bit levels allow");
    Require(item.blockOffset < size, "an item placed outside the block");
    Require(first || item.blockOffset > lastOffset, "the tree out of block order");
    Require(item.blockOffset == encoded.size(), "an item that does not start where it was read");
    first = false;
    lastOffset = item.blockOffset;
    EncodeItem(item, encoded);
  });
  const std::size_t readUpTo = decoded.error ? decoded.error->blockOffset : size;
  Require(readUpTo <= size, "an error placed past the block");
  Require(!decoded.error || !decoded.error->message.empty(), "an error without a message");
  Require(encoded.size() == readUpTo, "the decoded records do not add up to the bytes read");
  Require(readUpTo == 0 || std::memcmp(encoded.data(), copy.get(), readUpTo) == 0,
          "the decoded records differ from the bytes read");
  return 0;
}
