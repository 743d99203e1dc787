// zda-dump's views on whatever a block holds: the tree and the JSON document of one file, made
// through the views' public functions from an analysis whose block is the input. The first byte
// says what else the host knew (success, a report, the file's size, colour), the next four give
// the file's size, the rest is the block, in an allocation of exactly its size so that
// AddressSanitizer catches any read past it. The JSON text must parse, the tree must end in a
// line break, and nothing may throw. The block stays in the analysis (a vector of exactly its
// size), which the views walk as they write.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "host/model/examine.h"
#include "host/views/json_view.h"
#include "host/views/tree_view.h"

namespace {

constexpr std::size_t PREFIX_SIZE = 5;
constexpr std::uint8_t SUCCEEDED = 0x01;
constexpr std::uint8_t WITH_REPORT = 0x02;
constexpr std::uint8_t SIZE_KNOWN = 0x04;
constexpr std::uint8_t COLOUR = 0x08;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

zda::dump::FileResult ResultOf(std::uint8_t flags, std::uint32_t fileSize,
                               const std::uint8_t* block, std::size_t size) {
  zda::dump::FileResult result;
  result.path = "fuzz.tga";
  result.probe = flags >> 4;
  if ((flags & SIZE_KNOWN) != 0) result.fileSize = fileSize;
  zda::dump::Analysis& analysis = result.analysis;
  analysis.success = (flags & SUCCEEDED) != 0;
  if (analysis.success) {
    analysis.block.assign(block, block + size);
    if ((flags & WITH_REPORT) != 0) analysis.report = std::string(block, block + size / 2);
  } else {
    // A failed analysis brings only its message, as bytes of the plug-in's code page.
    analysis.message.assign(block, block + size);
  }
  zda::dump::DecodeAnalysis(result);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < PREFIX_SIZE) return 0;
  const std::uint8_t flags = data[0];
  std::uint32_t fileSize = 0;
  for (int i = 0; i < 4; ++i) fileSize |= std::uint32_t{data[1 + i]} << (8 * i);
  const std::size_t blockSize = size - PREFIX_SIZE;
  auto* block = new std::uint8_t[blockSize == 0 ? 1 : blockSize];
  if (blockSize > 0) std::memcpy(block, data + PREFIX_SIZE, blockSize);
  const zda::dump::FileResult result = ResultOf(flags, fileSize, block, blockSize);
  delete[] block;

  std::ostringstream json;
  zda::dump::WriteFileJson(result, json);
  Require(nlohmann::json::accept(json.str()), "the JSON view does not parse");
  const std::string tree = zda::dump::RenderTree(result, (flags & COLOUR) != 0);
  Require(!tree.empty() && tree.back() == '\n', "the tree view does not end its last line");
  return 0;
}
