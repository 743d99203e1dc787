// Everything zda-dump learns about one file: the probe answer, the analysis, whether its block
// decodes and the coverage of the file by its fields. The items themselves are not kept: the
// views walk the block again and write each item as it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "block_decoder.h"
#include "coverage.h"
#include "plugin.h"

namespace zda::dump {

struct FileResult {
  std::string path;  // as given on the command line
  std::uint32_t probe = 0;
  Analysis analysis;
  std::optional<std::uint64_t> fileSize;   // when the file could be measured
  std::optional<DecodeError> decodeError;  // the first record of the block that does not fit
  std::optional<Coverage> coverage;  // for a block that decoded completely, of a measured file

  bool Succeeded() const;
  // Why the file counts as failed, as UTF-8; empty when it succeeded.
  std::string FailureMessage() const;
};

FileResult Examine(Plugin& plugin, const std::string& path);

// Checks the block of a successful analysis and measures the file's coverage, in one walk.
void DecodeAnalysis(FileResult& result);

}  // namespace zda::dump
