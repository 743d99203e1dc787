// Everything zda-dump learns about one file: the probe answer, the analysis, the decoded block
// and the coverage of the file by its fields.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "block_decoder.h"
#include "coverage.h"
#include "plugin.h"

namespace zda::dump {

struct FileResult {
  std::string path;      // as given on the command line
  std::string readFrom;  // the file the bytes are in: path, or the copy of standard input for "-"
  std::uint32_t probe = 0;
  Analysis analysis;
  std::optional<std::uint64_t> fileSize;  // when the file could be measured
  DecodedBlock decoded;
  std::optional<Coverage> coverage;  // for a block that decoded completely, of a measured file

  bool Succeeded() const;
  // Why the file counts as failed, as UTF-8; empty when it succeeded.
  std::string FailureMessage() const;
};

FileResult Examine(Plugin& plugin, const std::string& path);

// Decodes the block of a successful analysis and measures the file's coverage.
void DecodeAnalysis(FileResult& result);

}  // namespace zda::dump
