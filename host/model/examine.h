// Everything zda-dump learns about one file: the probe answer, the analysis, whether its block
// decodes, the coverage of the file by its fields and what the rules find. The items themselves
// are not kept: the views walk the block again and write each item as it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "block_decoder.h"
#include "coverage.h"
#include "diagnosis.h"
#include "file_bytes.h"
#include "finding.h"
#include "host/plugin/plugin.h"
#include "picture.h"

namespace zda::dump {

struct FileResult {
  std::string path;      // as given on the command line
  std::string readFrom;  // the file the bytes are in: path, or the copy of standard input for "-"
  std::uint32_t probe = 0;
  Analysis analysis;
  std::string fileName;  // the level-0 item's name in the block, as the plug-in wrote it
  std::optional<std::uint64_t> fileSize;   // when the file could be measured
  std::optional<DecodeError> decodeError;  // the first record of the block that does not fit
  std::optional<Coverage> coverage;  // for a block that decoded completely, of a measured file
  // Why the plug-in failed, when it failed and zda-dump's analysis agrees with it; its partial
  // block is walked by the views as the block of a success is.
  std::optional<Diagnosis> diagnosis;
  // What the rules of --check find in a file that succeeded, ordered by offset.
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
  // The file's bytes, for every reader of them after the analysis: opened by zda-dump once, on
  // the first read.
  std::shared_ptr<FileBytes> bytes;

  bool Succeeded() const;
  // Why the file counts as failed, as UTF-8; empty when it succeeded.
  std::string FailureMessage() const;
};

// What an examination finds beside the analysis. The views show all of it; --check, whose line
// shows neither the report, the coverage nor a hint, spares their cost (FOR_CHECK).
struct ExamineOptions {
  bool report = true;    // the plug-in's report beside its block
  bool findings = true;  // the rules' findings
  bool coverage = true;  // the coverage of the file by the fields, and the level-0 item's name
  bool hint = true;      // for a file the plug-in does not recognise, how it reads as a TGA header
  // false: the probe is asked only of a file the analysis did not take; for the others its answer
  // is the format the block describes, which the probe finds by the same test of the same first
  // bytes and name, sparing each file an open and a read by the plug-in.
  bool probe = true;
  // The picture decoded into result.picture: for the views, or only where a rule of the pixels
  // needs it (RULES); none where the caller decodes it itself.
  std::optional<PictureFor> picture = PictureFor::VIEWS;
  // A file the plug-in took whose Color Map Type is undefined is named by another format's
  // signature, as one it took for TGA by its name alone.
  bool otherFormatOfTaken = false;
};

// --check's examination: the findings, from the one walk of the block that tells whether it
// decodes, and the picture only where a rule of the pixels judges it.
inline constexpr ExamineOptions FOR_CHECK{.report = false,
                                          .findings = true,
                                          .coverage = false,
                                          .hint = false,
                                          .probe = false,
                                          .picture = PictureFor::RULES,
                                          .otherFormatOfTaken = true};

// The analysis of the file at path (the copy of standard input for "-") and all the options ask
// for; result.path is path until the caller names the file as it was given.
FileResult Examine(Plugin& plugin, const std::string& path, const ExamineOptions& options = {});

// Checks the block of a successful analysis and measures the file's coverage, in one walk.
void DecodeAnalysis(FileResult& result);

// The block the views walk: the plug-in's block of a success, the records written before the
// failure of a diagnosed failure, else nothing.
std::span<const std::uint8_t> ShownBlock(const FileResult& result);

}  // namespace zda::dump
