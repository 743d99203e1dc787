// Everything zda-dump learns about one file: the probe answer, the analysis, whether its block
// decodes and the coverage of the file by its fields. The items themselves are not kept: the
// views walk the block again and write each item as it is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "block_decoder.h"
#include "coverage.h"
#include "diagnosis.h"
#include "finding.h"
#include "host/plugin/plugin.h"
#include "picture.h"

namespace zda::dump {

// Widths of the tree's offset and size columns, wide enough for every item of the block, and the
// count of fields the coverage names; measured in the walk that checks the block, so that the tree
// needs no walk of its own before its first line.
struct ItemColumns {
  int offsetDigits = 4;  // hexadecimal
  std::size_t offsetDecimal = 3;
  int sizeDigits = 4;
  std::size_t sizeDecimal = 3;
  std::size_t fields = 0;

  void Widen(const Item& item);
};

struct FileResult {
  std::string path;      // as given on the command line
  std::string readFrom;  // the file the bytes are in: path, or the copy of standard input for "-"
  std::uint32_t probe = 0;
  Analysis analysis;
  std::string fileName;  // the level-0 item's name in the block, as the plug-in wrote it
  std::optional<std::uint64_t> fileSize;   // when the file could be measured
  std::optional<DecodeError> decodeError;  // the first record of the block that does not fit
  std::optional<Coverage> coverage;  // for a block that decoded completely, of a measured file
  ItemColumns columns;               // of the items the walk of the block handed over
  // Why the plug-in failed, when it failed and zda-dump's analysis agrees with it; its partial
  // block is walked by the views as the block of a success is.
  std::optional<Diagnosis> diagnosis;
  // What the rules of --check find in a file that succeeded, ordered by offset; filled only for
  // the views that show them (AddFindings).
  std::vector<Finding> findings;
  // What the decoder makes of the image data, for the views and the rules of the pixels; filled
  // only where they need it (AddPicture).
  std::optional<PictureFacts> picture;
  // Why the rules could not read the file again after its analysis: it changed (was cut short)
  // meanwhile, or a read failed. Such a file counts as failed.
  std::string readProblem;
  // What a file the plug-in took for TGA by its name is by its first bytes ("a PNG image"), when
  // they are another format's signature: looked for when the analysis failed, and by --check when
  // the Color Map Type is undefined. Such a file fails as not-this-format.
  std::optional<std::string> otherFormat;
  std::uint32_t language = LANGUAGE_JAPANESE;  // of the plug-in's messages, for the views' texts

  bool Succeeded() const;
  // Why the file counts as failed, as UTF-8; empty when it succeeded.
  std::string FailureMessage() const;
};

FileResult Examine(Plugin& plugin, const std::string& path);

// Checks the block of a successful analysis, measures the file's coverage and sizes the tree's
// columns, in one walk. For a failed analysis with a diagnosis, sizes the columns of the items
// read before the failure.
void DecodeAnalysis(FileResult& result);

// The block the views walk: the plug-in's block of a success, the records written before the
// failure of a diagnosed failure, else nothing.
std::span<const std::uint8_t> ShownBlock(const FileResult& result);

}  // namespace zda::dump
