// Why a file failed: the plug-in's own analysis, linked into zda-dump, run again on the file the
// plug-in failed on. It is the very code of the export (plug-in/diagnosis.h), so its failure is
// the plug-in's; zda-dump shows it only when its code is the one the plug-in reported, which a
// plug-in of another version might not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coverage.h"
#include "error/failure.h"
#include "tga_look.h"

namespace zda::dump {

struct Diagnosis {
  Failure failure;
  std::vector<std::uint8_t> partialBlock;  // the records written before the failure
  std::string message;  // the plug-in table's text of the code, code page 932, as the plug-in
                        // words it in the language chosen
  std::string text;     // the reason in words, in the language chosen (code page 932)
  std::string cause;    // what zda-dump finds caused it, UTF-8, in that language; or empty
  // The bytes the analysis walked without making an item before it failed: the run-length packets
  // before the one it failed at.
  std::optional<ByteRange> walked;
  // For a file the plug-in did not recognise: how its first bytes read as a TGA header, if they
  // do; the views turn it into a hint on how to analyse the file anyway.
  std::optional<TgaLook> tgaLook;
};

// The analysis of pluginPath (the name the plug-in was given), in language (0 Japanese,
// 1 English). Empty when the analysis succeeds here, or ends with a code whose message is not
// pluginMessage: the plug-in loaded is not the code linked in.
std::optional<Diagnosis> Diagnose(const std::string& pluginPath, std::uint32_t language,
                                  const std::string& pluginMessage);

// What the user can do about the failure, in the language (0 Japanese, 1 English), as UTF-8; empty
// when zda-dump knows nothing to suggest. argument names the file as the user gave it ("-" for
// standard input).
std::string Hint(const Diagnosis& diagnosis, const std::string& argument, std::uint32_t language);

// The reason in words and the cause zda-dump found, as UTF-8: what every view shows of it.
std::string DiagnosisText(const Diagnosis& diagnosis, std::uint32_t language);

// The names and forms of a reason's values, for the views.
struct ReasonValue {
  const char* name;
  std::int64_t value;
  bool offset;  // shown in hexadecimal and decimal
};
std::vector<ReasonValue> ReasonValues(const Reason& reason);
// The stable name of a reason's kind ("larger-than-file").
std::string ReasonKindName(const Reason& reason);
// Whether the reason names a place in the file: its offset, and its size where not 0.
bool ReasonHasPlace(const Reason& reason);

}  // namespace zda::dump
