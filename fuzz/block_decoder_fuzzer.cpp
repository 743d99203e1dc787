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

#include "host/model/block_decoder.h"
#include "support/block_builder.h"

namespace {

using zda::dump::Item;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// The records of one item, in the order the decoder accepts them, written by the tests' block
// builder.
void EncodeItem(const Item& item, zda::test::BlockBuilder& out) {
  Require(item.level >= 0 && item.level <= 15, "a level outside 4 bits");
  if (item.levelMark) {
    out.LevelMark(item.level);
    return;
  }
  Require(item.name.size() <= zda::record_format::MAX_PAYLOAD, "a name longer than a length byte");
  out.Name(item.name, item.level);
  if (item.offset && item.wideOffset) out.Offset64(*item.offset);
  if (item.offset && !item.wideOffset) {
    Require(*item.offset <= UINT32_MAX, "a 32-bit offset past 32 bits");
    out.Offset(static_cast<std::uint32_t>(*item.offset));
  }
  if (item.size) out.Size(*item.size);
  if (item.value) {
    const std::string& bytes = item.value->bytes;
    Require(bytes.size() <= zda::record_format::MAX_PAYLOAD, "a value longer than a length byte");
    out.Value(zda::record_format::ValueType(item.value->kind),
              zda::test::Bytes(bytes.begin(), bytes.end()));
    (void)zda::dump::ValueNumber(*item.value);
  }
  for (const zda::dump::ItemText& text : item.texts) {
    Require(text.bytes.size() <= zda::record_format::MAX_PAYLOAD,
            "a text longer than a length byte");
    if (text.kind == zda::dump::TextKind::DESCRIPTION) {
      out.Description(text.bytes);
    } else {
      out.Detail(text.bytes);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto copy = std::make_unique<std::uint8_t[]>(size == 0 ? 1 : size);
  if (size > 0) std::memcpy(copy.get(), data, size);
  const std::span<const std::uint8_t> block(copy.get(), size);
  const zda::dump::DecodedBlock decoded = zda::dump::DecodeBlock(block);

  zda::test::BlockBuilder encoder;
  const zda::test::Bytes& encoded = encoder;
  std::size_t lastOffset = 0;
  bool first = true;
  zda::dump::VisitItems(decoded.items, [&](const Item& item, int depth) {
    Require(depth <= 16, "a tree deeper than 4-bit levels allow");
    Require(item.blockOffset < size, "an item placed outside the block");
    Require(first || item.blockOffset > lastOffset, "the tree out of block order");
    Require(item.blockOffset == encoded.size(), "an item that does not start where it was read");
    first = false;
    lastOffset = item.blockOffset;
    EncodeItem(item, encoder);
  });
  const std::size_t readUpTo = decoded.error ? decoded.error->blockOffset : size;
  Require(readUpTo <= size, "an error placed past the block");
  Require(!decoded.error || !decoded.error->message.empty(), "an error without a message");
  Require(encoded.size() == readUpTo, "the decoded records do not add up to the bytes read");
  Require(readUpTo == 0 || std::memcmp(encoded.data(), copy.get(), readUpTo) == 0,
          "the decoded records differ from the bytes read");
  return 0;
}
